/*
 * Runs one conversion from the command line. parse() turns the arguments into a RunRequest, making
 * paths absolute and reading each option value as JSON where it parses. runRunCommand() then
 * blocks the stop signals and runs the engine on a serial worker queue. Meanwhile the calling
 * thread polls for SIGINT or SIGTERM until the worker sets its finished flag. Progress reports
 * from the worker go through a locked ProgressPrinter to stderr. Results or the error are printed
 * only after the worker has returned.
 */
#include "shell/run_command.h"

#include "core/base/cancellation_token.h"
#include "core/bridge/job_outcome.h"
#include "core/dispatch/serial_queue.h"
#include "core/engine/conversion_engine.h"
#include "shell/engine_factory.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <unistd.h>

namespace sorvane {

namespace {

struct RunRequest {
    std::string action;
    channel::Map options;
    std::optional<std::filesystem::path> destination;
    std::vector<std::filesystem::path> inputs;
};

// Converts JSON recursively; unsigned numbers become std::int64_t, and null or any other JSON type
// becomes nullptr.
channel::Value fromJson(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned:
        return static_cast<std::int64_t>(json.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return json.get<std::string>();
    case nlohmann::json::value_t::array: {
        channel::List list;
        for (const auto& item : json)
            list.push_back(fromJson(item));
        return list;
    }
    case nlohmann::json::value_t::object: {
        channel::Map map;
        for (const auto& [key, item] : json.items())
            map[key] = fromJson(item);
        return map;
    }
    default:
        return nullptr;
    }
}

// VALUE is read as JSON when it parses ("0.5", "[2, 0]", "{\"1\": 90}"), else as the text itself.
channel::Value optionValue(const std::string& text)
{
    // With exceptions turned off, input that does not parse is marked as discarded instead of
    // throwing.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return text;
    return fromJson(json);
}

// For example, "a/../b" in /tmp/w gives /tmp/w/b. When std::filesystem::absolute fails, the path
// comes back as given.
std::filesystem::path absolute(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::path result = std::filesystem::absolute(path, ignored);
    return result.empty() ? std::filesystem::path(path) : result.lexically_normal();
}

std::optional<RunRequest> parse(const std::vector<std::string>& arguments)
{
    RunRequest request;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A value-taking flag in last place has no value. It falls through to the unknown-flag
        // branch and the whole command becomes a usage error.
        const bool hasValue = i + 1 < arguments.size();
        // After "--", every argument is an input path, even one that starts with '-'.
        if (!onlyPaths && argument == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && argument == "--action" && hasValue) {
            request.action = arguments[++i];
        } else if (!onlyPaths && argument == "--destination" && hasValue) {
            request.destination = absolute(arguments[++i]);
        } else if (!onlyPaths && argument == "--option" && hasValue) {
            const std::string& pair = arguments[++i];
            const auto equals = pair.find('=');
            // A pair without '=' or with an empty key is a usage error. A repeated key keeps its
            // last value, and so does a repeated --action.
            if (equals == std::string::npos || equals == 0)
                return std::nullopt;
            request.options[pair.substr(0, equals)] = optionValue(pair.substr(equals + 1));
        } else if (!onlyPaths && argument.size() > 1 && argument.front() == '-') {
            return std::nullopt;
        } else {
            request.inputs.push_back(absolute(argument));
        }
    }
    if (request.action.empty() || request.inputs.empty())
        return std::nullopt;
    return request;
}

// Progress on stderr: a bar redrawn in place on a terminal, one plain line per report otherwise.
class ProgressPrinter {
public:
    ProgressPrinter() : terminal_(::isatty(STDERR_FILENO) == 1) {}

    void report(std::int64_t completed, std::int64_t total)
    {
        std::lock_guard lock(mutex_);
        if (!terminal_) {
            std::fprintf(stderr, "%lld/%lld\n", static_cast<long long>(completed), static_cast<long long>(total));
            return;
        }
        constexpr int width = 30;
        // For example, 3 of 10 fills 3 * 30 / 10 = 9 of the 30 cells. A total of zero draws an
        // empty bar.
        const int filled = total > 0 ? static_cast<int>(completed * width / total) : 0;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        std::fprintf(stderr, "\r[%s] %lld/%lld", bar.c_str(), static_cast<long long>(completed),
                     static_cast<long long>(total));
        // Records that the line has no newline yet, which finish() then supplies.
        drawn_ = true;
    }

    // Ends the bar's line before anything else is printed.
    void finish()
    {
        std::lock_guard lock(mutex_);
        if (drawn_)
            std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    std::mutex mutex_;
    bool terminal_;
    bool drawn_ = false;
};

} // namespace

int runRunCommand(const std::vector<std::string>& arguments)
{
    std::optional<RunRequest> request = parse(arguments);
    if (!request) {
        std::fputs("usage: sorvane run --action ID [--option KEY=VALUE]... [--destination DIR] PATH...\n", stderr);
        return 2;
    }

    // Ctrl-C and termination are taken by this thread with sigtimedwait rather than by a handler,
    // so cancelling the token (which takes its lock) never runs in signal context. The mask is set
    // before the worker starts, so the worker inherits it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ConversionEngine engine(productEngineSettings());
    CancellationToken token;
    ProgressPrinter printer;
    // Set by the worker as its last step and read by the waiting loop on this thread, hence
    // atomic.
    std::atomic<bool> finished = false;
    // Written only by the worker and read only after the worker's block has ended.
    JobOutcome outcome;
    {
        SerialQueue worker("app.sorvane.conversion");
        worker.async([&] {
            ProgressCallback progress = [&printer](std::int64_t completed, std::int64_t total) {
                printer.report(completed, total);
            };
            outcome = JobOutcome::of([&] {
                return engine.run(request->action, request->inputs, request->destination, request->options, token,
                                  progress);
            });
            finished = true;
        });
        // With a 50 ms timeout, a finished flag is noticed within that time even when no signal
        // arrives.
        const timespec wait{0, 50'000'000};
        while (!finished) {
            // Each signal received cancels again. The loop keeps waiting until the worker has
            // finished its clean-up.
            if (sigtimedwait(&stopSignals, nullptr, &wait) > 0)
                token.cancel(); // the job notices at its next check point and cleans up
        }
    } // the worker has returned
    printer.finish();

    if (outcome.status != JobOutcome::Status::completed) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
        // The 130 for a cancelled job follows the shell convention of 128 plus SIGINT's number, 2.
        return outcome.status == JobOutcome::Status::cancelled ? 130 : 1;
    }
    for (const auto& output : outcome.outputs)
        std::printf("%s\n", output.c_str());
    return 0;
}

} // namespace sorvane
