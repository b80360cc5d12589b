// Feeds arbitrary bytes to the channel decoders: they must either decode or throw CodecError,
// and whatever decodes must encode and decode back to the same value.
#include "channel/method_codec.h"
#include "channel/standard_codec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane::channel;
    std::span<const std::uint8_t> bytes(data, size);
    try {
        Value v = StandardCodec::decode(bytes);
        if (!(StandardCodec::decode(StandardCodec::encode(v)) == v))
            std::abort();
    } catch (const CodecError&) {
    }
    try {
        MethodCodec::decodeCall(bytes);
    } catch (const CodecError&) {
    }
    try {
        MethodCodec::decodeResult(bytes);
    } catch (const CodecError&) {
    }
    return 0;
}
