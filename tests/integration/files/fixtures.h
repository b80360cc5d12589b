#pragma once

// Small helpers that make real fixture files for the inspection tests: temporary folders, files
// of given bytes, and the outside tools (mutool, qpdf, vips) that generate PDFs and images.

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

// A fresh folder, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sorvane-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        // The real path, so that resolved paths compare equal.
        path_ = fs::canonical(pattern);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline fs::path writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

// Runs a tool found on PATH with the arguments as given (no shell); throws unless it exits 0, so
// a missing tool fails the test.
inline void runTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + "; run scripts/install-deps");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed");
}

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
