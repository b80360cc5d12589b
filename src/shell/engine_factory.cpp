#include "shell/engine_factory.h"

#include "core/engine/conversion_engine.h"

namespace sorvane {

std::unique_ptr<EngineService> createEngineService()
{
    return std::make_unique<ConversionEngine>();
}

} // namespace sorvane
