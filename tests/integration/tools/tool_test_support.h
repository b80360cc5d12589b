#pragma once

// Helpers of the tool runner's integration tests: fake tools written as small shell scripts, a look
// at /proc for processes that carry a marker, and a scoped environment variable.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/conversion_failure.h"
#include "core/platform/uuid.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

namespace sorvane::test {

inline std::string text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Writes an executable bash script named `name` into `folder`; `body` follows the #! line.
inline std::filesystem::path writeTool(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& body)
{
    const auto path = folder / name;
    writeFile(path, "#!/bin/bash\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

inline std::string freshMarker()
{
    return "svmark" + Uuid::random().text(Uuid::LetterCase::lower).substr(0, 18);
}

// The command lines of every live process whose command line holds `marker` (zombies have none).
inline std::vector<std::string> processesWithMarker(const std::string& marker)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string commandLine = readText(it->path() / "cmdline");
        for (auto& c : commandLine) {
            if (c == '\0')
                c = ' ';
        }
        if (commandLine.find(marker) != std::string::npos)
            found.push_back(name + ": " + commandLine);
    }
    return found;
}

inline unsigned permissionsOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Sets an environment variable for the scope, restoring the previous value.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            previous_ = old;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace sorvane::test
