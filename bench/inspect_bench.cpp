// Inspects 100 mixed files (PDFs, images, media, documents) on a warm cache and prints the time
// of one pass over the whole selection: the median and the fastest of the measured passes.
//
//   bench_inspect [passes]
//
// The fixtures are generated with mutool, vips, ffmpeg and pandoc into a temporary folder that is
// removed afterwards.

#include "bench_support.h"
#include "core/files/file_inspector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using sorvane::bench::runQuietly;

void write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One generated file of each sort; the selection holds copies so that every file is opened.
std::vector<fs::path> originals(const fs::path& dir)
{
    write(dir / "page.txt", "%%MediaBox 0 0 595 842\n%%Font F1 Helvetica\nBT /F1 12 Tf 72 700 Td (Page) Tj ET\n");
    std::vector<std::string> pdf{"mutool", "create", "-o", (dir / "doc.pdf").string()};
    for (int i = 0; i < 20; ++i)
        pdf.push_back((dir / "page.txt").string());
    runQuietly(pdf);
    runQuietly({"vips", "black", (dir / "photo.jpg").string(), "4032", "3024"});
    runQuietly({"vips", "black", (dir / "shot.png").string(), "1920", "1080"});
    runQuietly({"vips", "black", (dir / "image.webp").string(), "1200", "800"});
    runQuietly({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-pix_fmt",
                "yuv420p", (dir / "clip.mp4").string()});
    runQuietly(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2", (dir / "tone.mp3").string()});
    write(dir / "notes.md", "# Notes\n\nSome text for the document sample.\n");
    runQuietly({"pandoc", (dir / "notes.md").string(), "-o", (dir / "letter.docx").string()});
    write(dir / "table.csv", "name,value\nAlpha,1\nBeta,2\n");
    write(dir / "subs.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    return {dir / "doc.pdf",  dir / "photo.jpg", dir / "shot.png",    dir / "image.webp", dir / "clip.mp4",
            dir / "tone.mp3", dir / "notes.md",  dir / "letter.docx", dir / "table.csv",  dir / "subs.srt"};
}

} // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    try {
        const sorvane::bench::ScratchFolder scratch;
        const fs::path& dir = scratch.path();
        const auto sources = originals(dir);
        std::vector<fs::path> selection;
        for (int i = 0; i < 100; ++i) {
            const fs::path& source = sources[static_cast<std::size_t>(i) % sources.size()];
            const fs::path copy = dir / ("copy-" + std::to_string(i) + source.extension().string());
            fs::copy_file(source, copy);
            selection.push_back(copy);
        }
        auto pass = [&] {
            for (const auto& file : selection)
                sorvane::FileInspector::inspect(file);
        };
        pass(); // warm the page cache and the libraries
        std::vector<double> seconds;
        for (int i = 0; i < passes; ++i) {
            const auto start = std::chrono::steady_clock::now();
            pass();
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("inspect 100 mixed files: median %.4f s, fastest %.4f s over %d passes\n",
                    seconds[seconds.size() / 2], seconds.front(), passes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_inspect: %s\n", e.what());
        return 1;
    }
    return 0;
}
