#pragma once

#include "app/models/conversion_job.h"
#include "channel/value.h"

#include <string>
#include <vector>

namespace sorvane::app {

// What the host tells in a desktop notification when a run ends while the palette is hidden:
// "summary" is the jobs screen's headline, "body" the number of result files and the screen's
// summary line, then the first failure's text; "paths" the results for "Show in Folder" and "Open".
channel::Map finishNotice(const std::vector<ConversionJob>& jobs, const std::vector<std::string>& outputs);

} // namespace sorvane::app
