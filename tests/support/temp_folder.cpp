/*
 * Makes a unique folder under the system temporary folder with mkdtemp and keeps its canonical
 * path. On destruction it first restores the owner's rights through the whole tree, then removes
 * it all. folder() builds subfolders beneath it on demand. Cleanup uses the error_code overloads,
 * so cleanup failures are ignored rather than thrown.
 */
#include "support/temp_folder.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Gives the owner every right on each folder below `folder`, so that remove_all can empty them.
void makeRemovable(const fs::path& folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Iteration stops at the first error. Symlinked folders are not followed, so rights are
    // changed only inside this tree.
    for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            makeRemovable(it->path());
    }
}

} // namespace

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "sorvane-test-XXXXXX").string();
    // mkdtemp rewrites the trailing six X's in place, which is why the pattern is a mutable
    // string; on failure errno is reported with the pattern.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = fs::canonical(pattern);
}

TempFolder::~TempFolder()
{
    makeRemovable(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TempFolder::folder(const fs::path& name) const
{
    const fs::path result = path_ / name;
    fs::create_directories(result);
    return result;
}

} // namespace sorvane::test
