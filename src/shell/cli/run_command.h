#pragma once

#include "shell/cli/invocation.h"

#include <string>
#include <vector>

namespace sorvane {

// `sorvane run --action ID [--option KEY=VALUE]... [--destination DIR] [-0] PATH...`: one job, run
// as "startJob" runs it (a token, the worker queue, progress reports). Placed paths go to stdout,
// one a line (or each ended by NUL with -0); progress to stderr. Ctrl-C or SIGTERM cancels the job
// and waits for its clean-up. Returns 0 completed, 1 failed, 130 cancelled by SIGINT and 143 by
// SIGTERM; throws UsageError or ConversionFailure when the job cannot be built (job_request.h).
int runRunCommand(const RunArguments& run, const std::vector<std::string>& paths);

} // namespace sorvane
