// Converts Word documents to PDF with the office engine, several in one workspace as the calls of
// one job do, and prints the time of each call: the first prepares the job's office profile, the
// later ones reuse it.
//
//   bench_office_profile [documents] [passes]
//
// The documents are made by pandoc from generated Markdown in a temporary folder that is removed
// afterwards; every pass starts with a fresh workspace.

#include "bench_support.h"
#include "core/base/cancellation_token.h"
#include "core/universal/document_operations.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path makeDocument(const fs::path& folder, int index)
{
    const fs::path markdown = folder / ("Report-" + std::to_string(index) + ".md");
    std::ofstream out(markdown);
    out << "# Report " << index << "\n\n";
    for (int chapter = 1; chapter <= 6; ++chapter) {
        out << "## Chapter " << chapter << "\n\n";
        for (int paragraph = 1; paragraph <= 3; ++paragraph)
            out << "Paragraph " << paragraph << ": revenue, costs and the outlook, with *emphasis*.\n\n";
        out << "| Item | Amount |\n|---|---:|\n| Tea | 3.50 |\n| Coffee | 4.20 |\n\n";
    }
    out.close();
    const fs::path docx = folder / ("Report-" + std::to_string(index) + ".docx");
    const std::string command = "pandoc '" + markdown.string() + "' -o '" + docx.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "pandoc failed; run scripts/install-deps\n");
        std::exit(2);
    }
    return docx;
}

} // namespace

int main(int argc, char** argv)
{
    const int documents = argc > 1 ? std::atoi(argv[1]) : 2;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    const sorvane::bench::ScratchFolder scratch("sorvane-office-bench");
    const fs::path& folder = scratch.path();
    std::vector<fs::path> inputs;
    for (int i = 0; i < documents; ++i)
        inputs.push_back(makeDocument(folder, i + 1));

    for (int pass = 1; pass <= passes; ++pass) {
        const fs::path workspace = folder / ("workspace-" + std::to_string(pass));
        fs::create_directory(workspace);
        std::printf("pass %d:", pass);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            sorvane::CancellationToken token;
            const auto start = std::chrono::steady_clock::now();
            sorvane::universal::office(inputs[i], "pdf", workspace / ("result-" + std::to_string(i) + ".pdf"),
                                       workspace, token);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf(" %s %.2f s", i == 0 ? "first" : "then", took.count());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
