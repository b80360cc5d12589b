#pragma once

#include "core/engine/engine_service.h"

#include <memory>

namespace sorvane {

// The engine the tray application's bridge uses.
std::unique_ptr<EngineService> createEngineService();

} // namespace sorvane
