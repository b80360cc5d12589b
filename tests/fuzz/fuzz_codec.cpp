// Feeds arbitrary bytes to the channel decoders: they must either decode or throw CodecError,
// and whatever decodes must encode and decode back to the same value.
#include "channel/method_codec.h"
#include "channel/standard_codec.h"

#include <bit>
#include <cstdlib>

namespace {

using sorvane::channel::Value;

// The same value, bit for bit: a double compares by its bits, so that a NaN that came back
// unchanged counts as the same (Value's own == follows IEEE, where NaN equals nothing).
bool sameBits(const Value& a, const Value& b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::real:
        return std::bit_cast<std::uint64_t>(a.asDouble()) == std::bit_cast<std::uint64_t>(b.asDouble());
    case Value::Kind::list: {
        const auto& x = a.asList();
        const auto& y = b.asList();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameBits(x[i], y[i]))
                return false;
        return true;
    }
    case Value::Kind::map: {
        const auto& x = a.asMap();
        const auto& y = b.asMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !sameBits(i->second, j->second))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane::channel;
    std::span<const std::uint8_t> bytes(data, size);
    try {
        Value v = StandardCodec::decode(bytes);
        if (!sameBits(StandardCodec::decode(StandardCodec::encode(v)), v))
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
