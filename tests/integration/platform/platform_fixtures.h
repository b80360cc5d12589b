#pragma once

// Fixtures for the document-service tests, generated on the fly: PDFs written by hand with the
// standard Helvetica font, a temporary folder, and running a local tool.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::testing {

struct TestPage {
    std::vector<std::string> lines; // drawn top down, 24-point Helvetica, from (x, y) of the first
    double x = 72;
    double y = 700;
    double fontSize = 24;
    double mediaBox[4] = {0, 0, 612, 792};
    std::vector<double> cropBox; // empty: none
    int rotate = 0;
};

// A complete PDF with one page per entry and an Info dictionary holding /Title.
std::vector<std::uint8_t> makeTextPdf(const std::vector<TestPage>& pages, const std::string& title = "Fixture");

// A PDF of `count` pages whose only lines are "Page 1", "Page 2", ...
std::vector<std::uint8_t> makeNumberedPdf(int count);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// Runs a program with arguments (no shell) and returns its exit status; -1 when it cannot start.
int runProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace sorvane::testing
