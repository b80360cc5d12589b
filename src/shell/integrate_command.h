#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

// The files `sorvane integrate` installs for the current user: the desktop entry, the icon and the
// "Open with sorvane" actions of the common file managers.
struct IntegrationFile {
    std::filesystem::path path;
    std::string content;
    bool executable = false;
};

std::vector<IntegrationFile> integrationFiles(const std::filesystem::path& dataHome, const std::filesystem::path& executable);

// `sorvane integrate [--remove]`: writes (or removes) those files. Returns the exit code.
int runIntegrateCommand(bool remove);

} // namespace sorvane
