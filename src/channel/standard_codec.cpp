/*
 * Encodes a Value tree to the standard binary message format and decodes it back. writeValue
 * recurses over the value, writing a type byte, then a size where one is needed, then the payload.
 * Reader walks the same layout and advances a position it shares with the caller, so MethodCodec
 * can read several values from one buffer. Both directions stop at maxDepth levels of nesting.
 * Reading checks every length against the bytes left before using it, and any shortfall throws
 * CodecError.
 */
#include "channel/standard_codec.h"

#include <bit>
#include <cstring>
#include <limits>

namespace sorvane::channel {

namespace {

// Payloads are copied with memcpy in host byte order, so only a little-endian host produces the
// little-endian wire form.
static_assert(std::endian::native == std::endian::little, "the codec assumes a little-endian host");

// Only these type bytes are written or accepted; any other, such as 5, reaches the default case in
// Reader::value and throws.
enum TypeByte : std::uint8_t {
    tNull = 0,
    tTrue = 1,
    tFalse = 2,
    tInt32 = 3,
    tInt64 = 4,
    tFloat64 = 6,
    tString = 7,
    tUint8List = 8,
    tList = 12,
    tMap = 13,
};

template <typename T>
void putRaw(Bytes& out, T v)
{
    std::uint8_t buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out.insert(out.end(), buf, buf + sizeof(T));
}

// Sizes below 254 take one byte, and 254 and 255 act as markers. For example, 300 is written as
// 254 then 0x2C 0x01, and 70000 as 255 then four bytes.
void putSize(Bytes& out, std::size_t size)
{
    if (size < 254) {
        out.push_back(static_cast<std::uint8_t>(size));
    } else if (size <= 0xffff) {
        out.push_back(254);
        putRaw(out, static_cast<std::uint16_t>(size));
    } else {
        // A length beyond 32 bits cannot be expressed, so it throws rather than being truncated.
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw CodecError("value too large for the channel");
        out.push_back(255);
        putRaw(out, static_cast<std::uint32_t>(size));
    }
}

// Padding is counted from the start of out. When a value is appended after a method name, its
// alignment counts from the buffer's start, which matches Reader::align counting from the start of
// its span.
void align(Bytes& out, std::size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

class Reader {
public:
    // pos_ refers to the caller's position, so every byte consumed here advances the caller's
    // counter.
    Reader(std::span<const std::uint8_t> bytes, std::size_t& pos) : bytes_(bytes), pos_(pos) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }

    void need(std::size_t n) const
    {
        // Comparing against remaining() instead of computing pos_ + n means no value of n can
        // overflow.
        if (n > remaining())
            throw CodecError("message truncated");
    }

    std::uint8_t byte()
    {
        need(1);
        return bytes_[pos_++];
    }

    template <typename T>
    T raw()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

    void align(std::size_t alignment)
    {
        // This skips the padding the writer inserted. For example, after a type byte at position
        // 2, pos is 3, so 5 bytes are skipped and the double starts at 8.
        std::size_t mod = pos_ % alignment;
        if (mod != 0) {
            need(alignment - mod);
            pos_ += alignment - mod;
        }
    }

    std::size_t size()
    {
        std::uint8_t b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return raw<std::uint16_t>();
        // Any marker byte that is not below 254 and not 254 is 255, so a uint32 follows.
        return raw<std::uint32_t>();
    }

    const std::uint8_t* take(std::size_t n)
    {
        need(n);
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }

    Value value(std::size_t depth)
    {
        // depth counts the enclosing lists and maps, so deeply nested input stops with an error
        // instead of recursing without limit.
        if (depth > StandardCodec::maxDepth)
            throw CodecError("message nested too deeply");
        std::uint8_t type = byte();
        switch (type) {
        case tNull:
            return Value();
        case tTrue:
            return Value(true);
        case tFalse:
            return Value(false);
        case tInt32:
            // int32 widens to the same 64-bit integer kind as int64, so a decoded Value does not
            // record which width was on the wire.
            return Value(std::int64_t{raw<std::int32_t>()});
        case tInt64:
            return Value(raw<std::int64_t>());
        case tFloat64:
            align(8);
            return Value(raw<double>());
        case tString: {
            std::size_t n = size();
            const std::uint8_t* p = take(n);
            return Value(std::string(reinterpret_cast<const char*>(p), n));
        }
        case tUint8List: {
            std::size_t n = size();
            const std::uint8_t* p = take(n);
            return Value(Bytes(p, p + n));
        }
        case tList: {
            std::size_t n = size();
            // Every element takes at least one byte: a count beyond the rest is malformed, and
            // checking it first keeps a hostile count from reserving memory.
            need(n);
            List list;
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return Value(std::move(list));
        }
        case tMap: {
            std::size_t n = size();
            // Each entry is a key and a value of at least one byte each, hence n * 2.
            need(n * 2);
            Map map;
            for (std::size_t i = 0; i < n; ++i) {
                Value key = value(depth + 1);
                if (!key.isText())
                    throw CodecError("map key is not text");
                Value item = value(depth + 1);
                // When a key appears twice, the value read last is kept.
                map.insert_or_assign(key.asText(), std::move(item));
            }
            return Value(std::move(map));
        }
        default:
            throw CodecError("unknown type byte " + std::to_string(type));
        }
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t& pos_;
};

void writeValue(Bytes& out, const Value& value, std::size_t depth)
{
    if (depth > StandardCodec::maxDepth)
        throw CodecError("value nested too deeply");
    switch (value.kind()) {
    case Value::Kind::null:
        out.push_back(tNull);
        break;
    case Value::Kind::boolean:
        out.push_back(value.asBool() ? tTrue : tFalse);
        break;
    case Value::Kind::integer: {
        std::int64_t v = value.asInt();
        // Integers in int32 range take a 4-byte payload. A value such as 3000000000 is outside
        // that range and is written as tInt64 with 8 payload bytes.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            out.push_back(tInt32);
            putRaw(out, static_cast<std::int32_t>(v));
        } else {
            out.push_back(tInt64);
            putRaw(out, v);
        }
        break;
    }
    case Value::Kind::real:
        out.push_back(tFloat64);
        // The padding goes after the type byte, so the 8 payload bytes start at a multiple of 8
        // from the start of out.
        align(out, 8);
        putRaw(out, value.asDouble());
        break;
    case Value::Kind::text: {
        const auto& s = value.asText();
        out.push_back(tString);
        putSize(out, s.size());
        out.insert(out.end(), s.begin(), s.end());
        break;
    }
    case Value::Kind::bytes: {
        const auto& b = value.asBytes();
        out.push_back(tUint8List);
        putSize(out, b.size());
        out.insert(out.end(), b.begin(), b.end());
        break;
    }
    case Value::Kind::list:
        out.push_back(tList);
        putSize(out, value.asList().size());
        for (const auto& item : value.asList())
            writeValue(out, item, depth + 1);
        break;
    case Value::Kind::map:
        out.push_back(tMap);
        putSize(out, value.asMap().size());
        for (const auto& [k, v] : value.asMap()) {
            // Keys are written as text values, because the reader rejects a map key of any other
            // kind.
            writeValue(out, Value(k), depth + 1);
            writeValue(out, v, depth + 1);
        }
        break;
    }
}

} // namespace

void StandardCodec::write(Bytes& out, const Value& value)
{
    writeValue(out, value, 0);
}

Value StandardCodec::read(std::span<const std::uint8_t> bytes, std::size_t& pos)
{
    Reader reader(bytes, pos);
    return reader.value(0);
}

Bytes StandardCodec::encode(const Value& value)
{
    Bytes out;
    write(out, value);
    return out;
}

Value StandardCodec::decode(std::span<const std::uint8_t> bytes)
{
    std::size_t pos = 0;
    Value v = read(bytes, pos);
    // decode requires exactly one value, while read on its own leaves any extra bytes for the
    // caller.
    if (pos != bytes.size())
        throw CodecError("trailing bytes after the value");
    return v;
}

} // namespace sorvane::channel
