/*
 * Keeps opened PDFs in one process-wide list guarded by a mutex, together with a count of live
 * Scopes. keep() adds to the list only while a Scope lives. take() hands out the entry whose file
 * identity still matches and drops entries for the same file that has since changed. The last
 * Scope to end empties the list.
 */
#include "core/files/opened_pdfs.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace sorvane {

namespace {

struct Kept {
    std::mutex mutex;
    int scopes = 0;
    std::vector<OpenedPdf> documents;
};

Kept& kept()
{
    // A function-local static, so the shared state is built on first use by whichever thread gets
    // there first.
    static Kept instance;
    return instance;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

OpenedPdfs::Scope::Scope()
{
    const std::lock_guard lock(kept().mutex);
    ++kept().scopes;
}

OpenedPdfs::Scope::~Scope()
{
    std::vector<OpenedPdf> released;
    {
        const std::lock_guard lock(kept().mutex);
        if (--kept().scopes == 0)
            released.swap(kept().documents);
    } // the documents close outside the lock
}

void OpenedPdfs::keep(OpenedPdf&& opened)
{
    std::optional<OpenedPdf> released; // closes outside the lock
    // The guard is declared after `released`, so it unlocks first and the document is destroyed
    // outside the lock; the same order holds for `taken` and `stale` in take().
    const std::lock_guard lock(kept().mutex);
    std::vector<OpenedPdf>& documents = kept().documents;
    if (kept().scopes == 0) {
        released.emplace(std::move(opened));
        return;
    }
    // Once 100 documents are kept, the oldest one is dropped to make room for the new one.
    if (documents.size() >= maxKept) {
        released.emplace(std::move(documents.front()));
        documents.erase(documents.begin());
    }
    documents.push_back(std::move(opened));
}

std::optional<OpenedPdf> OpenedPdfs::take(const std::filesystem::path& path)
{
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    if (!identity)
        return std::nullopt;
    std::optional<OpenedPdf> taken;
    std::vector<OpenedPdf> stale; // closes outside the lock
    const std::lock_guard lock(kept().mutex);
    std::vector<OpenedPdf>& documents = kept().documents;
    for (auto it = documents.begin(); it != documents.end();) {
        // Device and inode pick out the file; the full identity also compares size and both times,
        // so a file rewritten in place under the same inode is told apart.
        const bool sameFile = it->identity.device == identity->device && it->identity.inode == identity->inode;
        if (!sameFile) {
            ++it;
        } else if (!taken && it->identity == *identity) {
            taken.emplace(std::move(*it));
            it = documents.erase(it);
        } else if (!(it->identity == *identity)) {
            stale.push_back(std::move(*it)); // the file has changed since: never handed on
            it = documents.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

} // namespace sorvane
