// How soon `sorvane run` gets to work: spawns the command line on a PDF again and again and times,
// from the spawn, the moment the job starts on its first page (the line that
// SORVANE_MARK_FIRST_PAGE asks for, written as the first page's rendering or text reading
// begins; it also carries the CPU time used until then), the first progress line (written when
// the first page is done) and the end of the process. Prints the median, fastest and slowest of
// each.
// Usage: bench_startup SORVANE PDF ACTION RUNS

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double firstPageMs = 0;
    double firstPageCpuMs = 0;
    double firstProgressMs = 0;
    double exitMs = 0;
};

constexpr std::string_view markerPrefix = "first page started: cpu-ms=";

// This process's environment with the first-page mark turned on.
char** markedEnvironment()
{
    static std::vector<std::string> entries;
    static std::vector<char*> pointers;
    if (pointers.empty()) {
        for (char** entry = environ; *entry != nullptr; ++entry)
            entries.emplace_back(*entry);
        entries.emplace_back("SORVANE_MARK_FIRST_PAGE=1");
        for (std::string& entry : entries)
            pointers.push_back(entry.data());
        pointers.push_back(nullptr);
    }
    return pointers.data();
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Run timeOnce(const std::string& sorvane, const std::string& pdf, const std::string& action,
             const std::filesystem::path& destination)
{
    std::filesystem::remove_all(destination);
    std::filesystem::create_directories(destination);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string destinationText = destination.string();
    std::vector<std::string> arguments{sorvane, "run", "--action", action, "--destination", destinationText, "--", pdf};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, sorvane.c_str(), &actions, nullptr, argv.data(), markedEnvironment()) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    Run run;
    std::string line;
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        if (line.starts_with(markerPrefix)) {
            if (run.firstPageMs == 0) {
                run.firstPageMs = millisecondsSince(start);
                run.firstPageCpuMs = std::atof(line.c_str() + markerPrefix.size());
            }
        } else if (run.firstProgressMs == 0) {
            run.firstProgressMs = millisecondsSince(start);
        }
        line.clear();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitMs = millisecondsSince(start);
    ::close(pipeEnds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sorvane run failed (status %d)\n", status);
        std::exit(1);
    }
    return run;
}

void printFigure(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %7.2f ms   fastest %7.2f ms   slowest %7.2f ms\n", name, values[values.size() / 2],
                values.front(), values.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "Usage: %s SORVANE PDF ACTION RUNS\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[4]));
    const std::filesystem::path destination = std::filesystem::temp_directory_path() / "sorvane-startup-bench";
    timeOnce(argv[1], argv[2], argv[3], destination); // warm-up
    std::vector<double> firstPages;
    std::vector<double> firstPageCpu;
    std::vector<double> firstProgress;
    std::vector<double> exits;
    for (int i = 0; i < runs; ++i) {
        Run run = timeOnce(argv[1], argv[2], argv[3], destination);
        if (run.firstPageMs == 0) {
            std::fprintf(stderr, "sorvane run did not mark its first page\n");
            return 1;
        }
        firstPages.push_back(run.firstPageMs);
        firstPageCpu.push_back(run.firstPageCpuMs);
        firstProgress.push_back(run.firstProgressMs);
        exits.push_back(run.exitMs);
    }
    std::filesystem::remove_all(destination);
    std::printf("%s, %d runs\n", argv[3], runs);
    printFigure("spawn to the first page's start", firstPages);
    printFigure("CPU used by then", firstPageCpu);
    printFigure("spawn to the first page's progress", firstProgress);
    printFigure("spawn to the end of the process", exits);
    return 0;
}
