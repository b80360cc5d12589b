// The cost of confinement per tool run: a trivial tool run through LocalToolchain against the
// same tool started directly, bwrap's own share of it, and a real conversion (a 10-second WAV to
// MP3) through LocalToolchain and as a whole job of the engine against ffmpeg alone. Prints the
// median and the fastest wall time of each.
//
//   bench_sandbox [runs]

#include "bench_support.h"
#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "core/universal/job_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starting a program with its output discarded and waiting for it is what a caller without a
// sandbox does.
using sorvane::bench::runQuietly;

// Each series is sorted in milliseconds; the median is the element at index size/2, so with an
// even count it is the upper of the two middle times (20 runs give index 10, the eleventh).
struct Figures {
    double median = 0;
    double fastest = 0;
};

// Runs the bodies in turn, one run of each per round, so that a change in the machine's load
// between rounds weighs on every body alike; the figures follow the bodies' order.
std::vector<Figures> measure(int runs, const std::vector<std::function<void()>>& bodies)
{
    // One untimed call of each body before measuring, so every body runs runs + 1 times in all and
    // the first call's slower start is not counted.
    for (const auto& body : bodies)
        body(); // warm the caches
    // One series per body, at the body's index, so figures[b] belongs to bodies[b].
    std::vector<std::vector<double>> times(bodies.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const auto start = std::chrono::steady_clock::now();
            bodies[b]();
            times[b].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // main keeps runs at least 1, so every series holds at least one time and its front and middle
    // exist.
    std::vector<Figures> figures;
    for (auto& series : times) {
        std::sort(series.begin(), series.end());
        figures.push_back({series[series.size() / 2], series.front()});
    }
    return figures;
}

void print(const char* label, const Figures& figures)
{
    std::printf("%-46s median %7.1f ms  fastest %7.1f ms\n", label, figures.median, figures.fastest);
}

// Ten seconds of a 440 Hz tone, 44.1 kHz stereo, 16-bit PCM.
void writeWav(const fs::path& path)
{
    // 44100 frames a second for ten seconds give 441000 frames; each frame is two channels of two
    // bytes, so the data holds 441000 × 4 = 1764000 bytes.
    constexpr std::uint32_t rate = 44100;
    constexpr std::uint32_t frames = rate * 10;
    constexpr std::uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk's header and
    // body (8 + 16) and the data chunk's header (8), which is 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // The fmt chunk's 16 bytes: format 1 (PCM), 2 channels, the rate, 176400 bytes a second (rate
    // × 4), 4 bytes a frame and 16 bits a sample.
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // An amplitude of 8000 stays well inside the 16-bit range; the same sample is written
        // twice, once for the left and once for the right channel.
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate));
        u16(static_cast<std::uint16_t>(sample));
        u16(static_cast<std::uint16_t>(sample));
    }
}

} // namespace

int main(int argc, char** argv)
{
    using sorvane::LocalToolchain;
    // A missing argument gives 20 runs; a zero, negative or non-numeric one becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    try {
        const sorvane::bench::ScratchFolder scratch;
        const fs::path& dir = scratch.path();
        sorvane::CancellationToken token;
        const auto truePath = LocalToolchain::find("true");
        const auto bwrap = LocalToolchain::find("bwrap");
        if (!truePath || !bwrap)
            throw std::runtime_error("true and bwrap must be installed");

        // The bodies' order fixes the indexes read below: direct start, bwrap with a read-only
        // root alone, bwrap with the namespace flags, then LocalToolchain::run.
        const auto trivial =
            measure(runs, {[&] { runQuietly({truePath->string()}); },
                           [&] {
                               runQuietly({bwrap->string(), "--ro-bind", "/", "/", truePath->string()});
                           },
                           [&] {
                               // Set beside the bare bwrap run, this splits bwrap's own start from
                               // the cost of the extra namespaces, devices and dropped
                               // capabilities.
                               runQuietly({bwrap->string(), "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                                           "--unshare-net", "--unshare-pid", "--die-with-parent", "--new-session",
                                           "--cap-drop", "ALL", truePath->string()});
                           },
                           [&] { LocalToolchain::run({.tool = "true", .workingFolder = dir, .timeout = 30}, token); }});
        const Figures& direct = trivial[0];
        const Figures& bare = trivial[1];
        const Figures& confined = trivial[2];
        const Figures& runner = trivial[3];
        std::printf("Trivial tool (%d runs each)\n", runs);
        print("true, started directly", direct);
        print("true in bwrap with only a read-only root", bare);
        print("true in bwrap with the runner's namespaces", confined);
        print("true through LocalToolchain::run", runner);
        // A difference of two medians, which can come out negative when the runs are noisy.
        std::printf("%-46s median %7.1f ms\n\n", "overhead per run (runner - direct)", runner.median - direct.median);

        const fs::path wav = dir / "tone.wav";
        writeWav(wav);
        const auto ffmpeg = LocalToolchain::find("ffmpeg");
        if (!ffmpeg)
            throw std::runtime_error("ffmpeg must be installed");
        // The same arguments serve both runs; -y overwrites tone.mp3 from the run before and
        // -nostdin keeps ffmpeg from reading input, so repeated runs neither stop nor wait.
        const std::vector<std::string> arguments{"-hide_banner",
                                                 "-loglevel",
                                                 "error",
                                                 "-nostdin",
                                                 "-y",
                                                 "-i",
                                                 wav.string(),
                                                 "-vn",
                                                 "-c:a",
                                                 "libmp3lame",
                                                 "-b:a",
                                                 "268k",
                                                 (dir / "tone.mp3").string()};
        // The direct start needs the program's path as argv[0], while LocalToolchain::run takes
        // the tool by name apart from its arguments.
        std::vector<std::string> directArguments{ffmpeg->string()};
        directArguments.insert(directArguments.end(), arguments.begin(), arguments.end());
        const auto conversion = measure(
            runs, {[&] { runQuietly(directArguments); },
                   [&] {
                       LocalToolchain::run(
                           {.tool = "ffmpeg", .arguments = arguments, .workingFolder = dir, .timeout = 600}, token);
                   }});
        const Figures& ffmpegAlone = conversion[0];
        const Figures& ffmpegConfined = conversion[1];
        std::printf("10 s WAV to MP3 (%d runs each)\n", runs);
        print("ffmpeg alone", ffmpegAlone);
        print("ffmpeg through LocalToolchain::run", ffmpegConfined);
        std::printf("%-46s median %7.1f ms\n", "overhead per run (runner - alone)",
                    ffmpegConfined.median - ffmpegAlone.median);

        // The whole job: inspection, catalog, probe, conversion, the result's probe and placement.
        sorvane::JobEngine engine;
        // The engine's own offer for the inspected WAV decides whether the job can run; when
        // convert.mp3 is missing or has a requirement, that is printed and no job is timed.
        const auto offer = engine.formats({engine.inspect(wav)});
        const auto mp3 = std::find_if(offer.begin(), offer.end(), [](const auto& c) { return c.id == "convert.mp3"; });
        if (mp3 == offer.end() || mp3->requirement) {
            std::printf("%-46s %s\n", "job convert.mp3",
                        mp3 == offer.end() ? "not offered" : mp3->requirement->c_str());
        } else {
            const fs::path out = dir / "out";
            const Figures job =
                measure(
                    runs, {[&] {
                        // The destination is emptied before every run, so each job places its
                        // result in an empty folder, as the first one did.
                        fs::remove_all(out);
                        fs::create_directory(out);
                        engine.run(
                            {.action = "universal", .capabilityID = "convert.mp3", .inputs = {wav}, .destination = out},
                            token, {});
                    }})
                    .front();
            print("job convert.mp3 through the engine", job);
            std::printf("%-46s median %7.1f ms\n", "job - ffmpeg alone", job.median - ffmpegAlone.median);
        }
    } catch (const std::exception& e) {
        // scratch lives inside the try block, so the scratch folder is already removed when an
        // exception reaches this point.
        std::fprintf(stderr, "bench_sandbox: %s\n", e.what());
        return 1;
    }
    return 0;
}
