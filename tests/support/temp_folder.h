#pragma once

// TempFolder: a fresh folder under the system's temporary folder, removed with everything in it
// when the object goes, also when a test left parts of it read-only.
//
//     TempFolder folder;
//     writeFile(folder / "a.txt", "text");
//     const auto bin = folder.folder("bin"); // a subfolder, made on demand

#include <filesystem>

namespace sorvane::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's real path (symbolic links resolved), so that resolved paths compare equal.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // A subfolder, made with any missing folders above it.
    std::filesystem::path folder(const std::filesystem::path& name) const;

private:
    std::filesystem::path path_;
};

} // namespace sorvane::test
