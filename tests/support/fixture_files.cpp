// Files, and PDFs made by the outside tools (mutool, qpdf).

#include "support/fixtures.h"

#include "support/run_program.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Runs a tool that makes a fixture; throws with its standard error unless it exits 0.
void runFixtureTool(const std::vector<std::string>& argv)
{
    // runProgram uses the default options here, so the tool gets a two-minute limit and a
    // /dev/null standard input. A kill by SIGKILL reports exit 137, and any status other than 0
    // throws with the tool's standard error attached.
    const ProgramResult run = runProgram(argv);
    if (run.exit != 0)
        throw std::runtime_error(argv[0] + " failed (exit " + std::to_string(run.exit) + "): " + run.err);
}

} // namespace

fs::path writeFile(const fs::path& path, std::string_view bytes)
{
    // `trunc` replaces any older contents. A failed open leaves the stream failed, so the single
    // check after the write catches both a failed open and a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

fs::path writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The bytes are only viewed as chars, so the same bytes reach the file unchanged.
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string rather than an error, because the
    // iterator starts at its end.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // `directory_iterator` lists entries in no fixed order and skips "." and "..". Sorting makes
    // the list comparable across runs.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path makeSparseFile(const fs::path& path, std::string_view head, std::uintmax_t size)
{
    writeFile(path, head);
    // Growing the file adds bytes that read as zero. A size smaller than `head` cuts `head` short,
    // for example a head of 10 bytes with a size of 4 keeps only 4.
    fs::resize_file(path, size);
    return path;
}

PageLayout textPage(std::vector<std::string> lines)
{
    PageLayout page;
    page.lines = std::move(lines);
    return page;
}

PageLayout sizedPage(double width, double height, int rotate)
{
    PageLayout page;
    page.width = width;
    page.height = height;
    page.rotate = rotate;
    return page;
}

fs::path makePdf(const fs::path& path, const std::vector<PageLayout>& pages)
{
    std::vector<std::string> argv{"mutool", "create", "-o", path.string()};
    std::vector<fs::path> contents;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageLayout& page = pages[i];
        std::ostringstream content;
        content << "%%MediaBox 0 0 " << page.width << ' ' << page.height << '\n';
        if (page.rotate != 0)
            content << "%%Rotate " << page.rotate << '\n';
        content << "%%Font F1 Helvetica\n";
        // The first baseline is 30 points below the top and each later line is 16 points lower. A
        // 792-point page puts its lines at 762, 746, 730.
        double y = page.height - 30;
        for (const auto& line : page.lines) {
            content << "BT /F1 12 Tf 20 " << y << " Td (" << line << ") Tj ET\n";
            y -= 16;
        }
        // Each page's content file sits next to the output and is named by its index. The files
        // are removed only after mutool has succeeded.
        const fs::path file = path.parent_path() / (".page-" + std::to_string(i) + ".txt");
        writeFile(file, content.str());
        contents.push_back(file);
        argv.push_back(file.string());
    }
    runFixtureTool(argv);
    for (const auto& file : contents)
        fs::remove(file);
    return path;
}

fs::path makeNumberedPdf(const fs::path& path, int count)
{
    std::vector<PageLayout> pages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pages[static_cast<std::size_t>(i)].lines = {"Page " + std::to_string(i + 1)};
    return makePdf(path, pages);
}

fs::path makeLockedPdf(const fs::path& source, const fs::path& path)
{
    // Encrypts `source` into `path` with the user password "secret", the owner password "owner"
    // and a 256-bit key.
    runFixtureTool({"qpdf", "--encrypt", "secret", "owner", "256", "--", source.string(), path.string()});
    return path;
}

fs::path readOnlyFolder(const fs::path& folder)
{
    // Permission bits do not stop a process whose effective uid is 0, so a locked folder would
    // still be writable. For such a process a fixed system path is returned instead, and nothing
    // is created.
    if (::geteuid() == 0)
        return "/proc/sys";
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // Read and execute without write let a test list and enter the folder but not create anything
    // in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    return locked;
}

} // namespace sorvane::test
