#pragma once

#include <string>
#include <vector>

namespace sorvane {

// `sorvane run --action ID [--option KEY=VALUE]... [--destination DIR] PATH...`: one job, run as
// "startJob" runs it (a token, the worker queue, progress reports). Placed paths go to stdout,
// one a line; progress to stderr. Ctrl-C cancels the job and waits for its clean-up. Returns 0
// completed, 1 failed, 2 usage, 130 cancelled.
int runRunCommand(const std::vector<std::string>& arguments);

} // namespace sorvane
