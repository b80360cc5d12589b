#include "shell/cli/run_command.h"

#include "core/base/cancellation_token.h"
#include "core/bridge/job_outcome.h"
#include "core/dispatch/serial_queue.h"
#include "core/engine/engine_service.h"
#include "core/files/opened_pdfs.h"
#include "shell/cli/engine_factory.h"
#include "shell/cli/exit_status.h"
#include "shell/cli/job_request.h"
#include "shell/cli/progress_printer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

namespace sorvane {

namespace {

int cancelledStatus(int signal)
{
    return signal == SIGTERM ? exit_status::terminated : exit_status::interrupted;
}

void printPlaced(const std::vector<std::filesystem::path>& outputs, bool nulSeparated)
{
    for (const auto& output : outputs) {
        std::fputs(output.c_str(), stdout);
        std::fputc(nulSeparated ? '\0' : '\n', stdout);
    }
    std::fflush(stdout);
}

} // namespace

int runRunCommand(const RunArguments& run, const std::vector<std::string>& paths)
{
    // Ctrl-C and termination are taken by this thread with sigtimedwait rather than by a handler,
    // so cancelling the token (which takes its lock) never runs in signal context. The mask is set
    // before the worker starts, so the worker inherits it; until then the signals end the process
    // as usual, since nothing has been written yet.
    // The worker wakes this thread with SIGUSR1 when the job has returned, so that the command ends
    // as soon as its job does.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    // This process runs one job and ends. The memory a page or a decoded scan frees is kept for
    // the next one (one heap for every thread, large blocks from it, nothing handed back before
    // the end) instead of being returned to the system and faulted in again page after page.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    const pthread_t waiting = pthread_self();

    // The PDFs that the request's inspection opens are handed on to the job rather than parsed again.
    const OpenedPdfs::Scope handingOn;
    const RunRequest request = buildJobRequest(run, paths);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::unique_ptr<EngineService> engine = createEngineService();
    CancellationToken token;
    ProgressPrinter printer(request.countsPages, ::isatty(STDERR_FILENO) == 1);
    std::atomic<bool> finished = false;
    int stopSignal = 0;
    JobOutcome outcome;
    {
        SerialQueue worker("app.sorvane.conversion");
        worker.async([&] {
            ProgressCallback progress = [&printer](std::int64_t completed, std::int64_t total) {
                printer.report(completed, total);
            };
            outcome = JobOutcome::of([&] { return engine->run(request.job, token, progress); });
            finished = true;
            pthread_kill(waiting, SIGUSR1); // stays pending until taken, so it cannot be missed
        });
        const timespec wait{1, 0};
        while (!finished) {
            const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
            if ((signal == SIGINT || signal == SIGTERM) && stopSignal == 0) {
                stopSignal = signal;
                token.cancel(); // the job notices at its next check point and cleans up
            }
        }
    } // the worker has returned
    printer.finish();

    switch (outcome.status) {
    case JobOutcome::Status::completed:
        printPlaced(outcome.outputs, run.nulSeparated);
        return exit_status::done;
    case JobOutcome::Status::cancelled:
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
        return cancelledStatus(stopSignal);
    case JobOutcome::Status::failed:
        break;
    }
    std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return exit_status::failed;
}

} // namespace sorvane
