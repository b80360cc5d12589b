#pragma once

#include "core/engine/engine_service.h"

#include <memory>

namespace sorvane {

// The engine that the tray application's bridge and `sorvane run` use: the product's, which keeps
// the list of folders that jobs made workspaces in.
std::unique_ptr<EngineService> createEngineService();

} // namespace sorvane
