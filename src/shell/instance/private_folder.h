#pragma once

#include <filesystem>

namespace sorvane {

// Makes sure `folder` is a private folder of this user: creates it with mode 0700 when it is
// missing, then checks with lstat that it is a real folder (not a link), owned by this user, with
// mode 0700. Anything else is refused with std::runtime_error naming the folder and the reason,
// because another user who controls the folder could replace the socket inside it.
void ensurePrivateFolder(const std::filesystem::path& folder);

} // namespace sorvane
