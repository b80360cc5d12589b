// Feeds arbitrary text to the subtitle converter for every target: it must either convert or
// throw ConversionFailure, and a conversion to srt or vtt must convert again to the same text.
#include "core/base/conversion_failure.h"
#include "core/formats/subtitles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* target : {"srt", "vtt", "txt", "ass"}) {
        try {
            const std::string converted = UniversalFormats::subtitles(text, target);
            if (std::string_view(target) == "srt" || std::string_view(target) == "vtt") {
                if (UniversalFormats::subtitles(converted, target) != converted)
                    std::abort();
            }
        } catch (const ConversionFailure&) {
        }
    }
    return 0;
}
