#pragma once

// Small helpers that make real fixture files for the inspection tests: temporary folders, files
// of given bytes, and the outside tools (mutool, qpdf, vips) that generate PDFs and images.

#include "support/fixture_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::testing_files {

namespace fs = std::filesystem;

using test::runTool;
using test::TempFolder;
using test::writeFile;

// A PDF of `pages` small pages made with mutool.
inline fs::path makePdf(const fs::path& path, int pages)
{
    const fs::path content = path.parent_path() / ".page-content.txt";
    writeFile(content, "%%MediaBox 0 0 200 200\n%%Font F1 Helvetica\nBT /F1 12 Tf 20 100 Td (Page) Tj ET\n");
    std::vector<std::string> argv{"mutool", "create", "-o", path.string()};
    for (int i = 0; i < pages; ++i)
        argv.push_back(content.string());
    runTool(argv);
    fs::remove(content);
    return path;
}

// A copy of a PDF encrypted with a user password, made with qpdf.
inline fs::path makeLockedPdf(const fs::path& source, const fs::path& path)
{
    runTool({"qpdf", "--encrypt", "secret", "owner", "256", "--", source.string(), path.string()});
    return path;
}

// A black image of the given size made with vips; the format follows the extension.
inline fs::path makeImage(const fs::path& path, int width, int height)
{
    runTool({"vips", "black", path.string(), std::to_string(width), std::to_string(height)});
    return path;
}

// A sparse file of exactly `size` bytes that begins with `head`.
inline fs::path makeSparseFile(const fs::path& path, std::string_view head, std::uintmax_t size)
{
    writeFile(path, head);
    fs::resize_file(path, size);
    return path;
}

} // namespace sorvane::testing_files
