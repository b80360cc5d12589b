// Writes plain-text PDFs of growing length and prints the time per page, to show that the cost
// of textPDF grows linearly with the text: each page is laid out once, never the whole rest.
//
//   bench_text_pdf [passes]
//
// Two texts: prose (words and line breaks) and one unbroken run of letters, which wraps between
// characters. The PDFs go to a temporary folder that is removed afterwards.

#include "bench_support.h"
#include "core/base/cancellation_token.h"
#include "core/formats/text_pdf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string prose(std::size_t bytes)
{
    static const char* const words[] = {"the",    "conversion", "runs",       "locally", "and",
                                        "places", "results",    "next",       "to",      "Relatório",
                                        "files",  "without",    "overwriting"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += words[(i * 7 + i / 5) % std::size(words)];
        text += i % 23 == 22 ? "\n" : " ";
    }
    return text;
}

double medianSeconds(const std::string& text, const fs::path& pdf, int passes)
{
    std::vector<double> seconds;
    for (int i = 0; i < passes; ++i) {
        sorvane::CancellationToken token;
        const auto start = std::chrono::steady_clock::now();
        sorvane::UniversalFormats::textPDF(text, pdf, token);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    try {
        const sorvane::bench::ScratchFolder scratch;
        const fs::path& dir = scratch.path();
        // About 3,400 bytes of this prose and 3,900 letters of the run fill one page.
        struct Case {
            const char* name;
            std::size_t bytesPerPage;
            bool unbroken;
        };
        for (const Case& sample : {Case{"prose", 3400, false}, Case{"unbroken run", 3900, true}}) {
            for (std::size_t pages : {50, 100, 200, 400}) {
                const std::size_t bytes = pages * sample.bytesPerPage;
                const std::string text = sample.unbroken ? std::string(bytes, 'x') : prose(bytes);
                const double seconds = medianSeconds(text, dir / "bench.pdf", passes);
                std::printf("textPDF %-12s %7zu bytes (~%3zu pages): median %.3f s, %.2f ms per page\n", sample.name,
                            bytes, pages, seconds, seconds * 1000 / static_cast<double>(pages));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_text_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
