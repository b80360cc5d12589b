#pragma once

#include "core/engine/conversion_engine.h"
#include "core/engine/engine_service.h"

#include <memory>

namespace sorvane {

// The settings of the engine that the tray application and `sorvane run` use: the product's,
// with the list of folders that jobs made workspaces in, handing catalog capabilities to the
// universal engine.
EngineSettings productEngineSettings();

// The engine the tray application's bridge uses, built with those settings.
std::unique_ptr<EngineService> createEngineService();

} // namespace sorvane
