/*
 * Builds PDF fixtures by hand as text and provides small file and process helpers for the platform
 * tests. The PDF's objects are collected in a fixed order and numbered from 1, then written out
 * while the byte offset of each one is measured, so the cross-reference table points exactly at
 * every object. TempDir gives a folder that is removed, with everything in it, when the object
 * goes. runProgram starts a program directly, without a shell, and waits for it to end.
 */
#include "integration/platform/platform_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn so that the started program inherits this process's environment.
extern char** environ;

namespace sorvane::testing {
namespace {

// Uses the stream's default format of six significant digits, so 24 * 1.5 is written as "36", not
// "36.0", and 0.5 as "0.5".
std::string number(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Backslash-escapes the three characters that would end or break a PDF literal string: "a(b)"
// becomes "a\(b\)". Every other byte, including UTF-8, passes through unchanged.
std::string escapePdfString(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> makeTextPdf(const std::vector<TestPage>& pages, const std::string& title)
{
    // Objects: 1 catalog, 2 page tree, 3 font, 4 info, then page and content pairs.
    std::vector<std::string> objects;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Page i is object 5 + 2i and its content stream is 6 + 2i, so the second page (i = 1) is
        // object 7 with contents 8. The push_back order below must keep to this numbering.
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Title (" + escapePdfString(title) + ") /Producer (sorvane tests) >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TestPage& page = pages[i];
        // TL is one and a half times the font size, so each T* moves down 36 points at 24 point,
        // starting from (x, y).
        std::string content = "BT /F1 " + number(page.fontSize) + " Tf " + number(page.fontSize * 1.5) + " TL " +
                              number(page.x) + " " + number(page.y) + " Td\n";
        for (const std::string& line : page.lines) {
            content += "(" + escapePdfString(line) + ") Tj T*\n";
        }
        content += "ET";
        std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [" + number(page.mediaBox[0]) + " " +
                           number(page.mediaBox[1]) + " " + number(page.mediaBox[2]) + " " +
                           number(page.mediaBox[3]) + "]";
        // A crop box is written only when exactly four numbers are given; an empty vector means
        // none.
        if (page.cropBox.size() == 4) {
            dict += " /CropBox [" + number(page.cropBox[0]) + " " + number(page.cropBox[1]) + " " +
                    number(page.cropBox[2]) + " " + number(page.cropBox[3]) + "]";
        }
        if (page.rotate != 0) {
            dict += " /Rotate " + std::to_string(page.rotate);
        }
        dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(6 + 2 * i) + " 0 R >>";
        objects.push_back(dict);
        // /Length counts only the content; the newline before endstream is not part of the stream.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }

    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at "N 0 obj", as the
        // xref table requires.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 is the head of the free list with generation 65535, so the table has one more entry
    // than there are objects.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        // Each xref entry must be exactly 20 bytes: a 10-digit offset, a 5-digit generation, 'n'
        // and a space-newline ending.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::vector<std::uint8_t> makeNumberedPdf(int count)
{
    std::vector<TestPage> pages(static_cast<std::size_t>(count));
    // The other TestPage fields keep their defaults: 24-point text at (72, 700) on a 612 x 792
    // page.
    for (int i = 0; i < count; ++i) {
        pages[static_cast<std::size_t>(i)].lines = {"Page " + std::to_string(i + 1)};
    }
    return makeTextPdf(pages);
}

TempDir::TempDir()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("sorvane-platform-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after writing, so both a file that did not open and a short
    // write throw.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, not an error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path; it is also passed as argv[0].
    // The pointers stay valid because argv is not changed after they are taken.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A child ended by a signal reports -1, the same as one that could not be started or waited
    // for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sorvane::testing
