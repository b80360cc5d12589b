// ffprobe's JSON as the media operations read it: parsed as probe() does, then the facts the
// commands are built from (audio present, the first video's size) and the frame a join scales
// every clip into.
#include "core/universal/media_invocations.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane::universal;
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    if (!description.is_object())
        return 0;
    const MediaFacts facts = mediaFacts(description);
    const FrameSize frame = joinFrame(facts);
    if (frame.width > 1920 || frame.height > 1080 || frame.width % 2 != 0 || frame.height % 2 != 0)
        std::abort();
    return 0;
}
