#pragma once

#include "core/files/file_capability.h"
#include "core/files/file_info.h"

#include <vector>

namespace sorvane {

// Temporary, while the universal engine's media, tools and documents operations are being built:
// marks every capability of an offer whose route needs one of those operations as unavailable,
// with a requirement text, so that nothing is offered that would fail only once picked. A
// capability that already has a requirement keeps it. Each operation is removed from the pending
// list (pending_capabilities.cpp) as it lands; with the list empty, this file goes.
void markPendingCapabilities(std::vector<FileCapability>& offer, const std::vector<FileInfo>& files);

} // namespace sorvane
