#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sorvane::testing {

struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output
};

// Runs a program from an absolute path with arguments (no shell), with the given variables added
// to the environment, and captures its standard output. A missing program fails the test.
CommandResult runCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {});

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace sorvane::testing
