// How soon `sorvane run` gets to work: spawns the command line on a PDF again and again and times,
// from the spawn, the first progress line on stderr (printed when the first page is done, so it
// bounds the moment the first page's work began) and the end of the process. Prints the median,
// fastest and slowest of each.
// Usage: bench_startup SORVANE PDF ACTION RUNS

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double firstLineMs = 0;
    double exitMs = 0;
};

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
    if (posix_spawn(&pid, sorvane.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    Run run;
    char byte = 0;
    if (::read(pipeEnds[0], &byte, 1) == 1)
        run.firstLineMs = millisecondsSince(start);
    while (::read(pipeEnds[0], &byte, 1) == 1) {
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
    std::vector<double> firstLines;
    std::vector<double> exits;
    for (int i = 0; i < runs; ++i) {
        Run run = timeOnce(argv[1], argv[2], argv[3], destination);
        firstLines.push_back(run.firstLineMs);
        exits.push_back(run.exitMs);
    }
    std::filesystem::remove_all(destination);
    std::printf("%s, %d runs\n", argv[3], runs);
    printFigure("spawn to the first page's progress", firstLines);
    printFigure("spawn to the end of the process", exits);
    return 0;
}
