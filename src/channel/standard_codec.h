#pragma once

#include "channel/value.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

namespace sorvane::channel {

// Thrown when bytes from the other side do not form a well-formed message.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The standard binary message codec: a type byte then the payload, little-endian; sizes as one
// byte (0-253), 254 + uint16 or 255 + uint32; doubles aligned to 8 from the message start;
// integers that fit in 32 bits written as int32.
class StandardCodec {
public:
    static constexpr std::size_t maxDepth = 128;

    static Bytes encode(const Value& value);
    static Value decode(std::span<const std::uint8_t> bytes);

    // Streaming forms used by the method codec: append to / read from a buffer position.
    static void write(Bytes& out, const Value& value);
    static Value read(std::span<const std::uint8_t> bytes, std::size_t& pos);
};

} // namespace sorvane::channel
