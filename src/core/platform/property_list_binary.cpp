// Binary property lists ("bplist00"): objects, then a table of their offsets, then a 32-byte
// trailer that gives the table's place, the sizes of offsets and object references, the object
// count and the root object. Every offset, count and reference is checked against the file
// before it is used, containers are checked for reference cycles, and shared objects are counted
// each time they are materialised so that sharing cannot multiply the output without bound.
#include "core/platform/property_list.h"

#include "core/platform/unicode_text.h"

#include <bit>
#include <cstring>

namespace sorvane {

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

class BinaryReader {
public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    PropertyListValue read()
    {
        // The smallest acceptable file is the 8-byte header, the 32-byte trailer and at least one
        // byte of object data between them.
        if (bytes_.size() < headerSize + trailerSize + 1)
            fail("the binary property list is too short");
        if (std::memcmp(bytes_.data(), "bplist00", headerSize) != 0)
            fail("not a binary property list of version 00");
        // In the trailer, bytes 6 and 7 hold the offset and reference sizes, and bytes 8, 16 and
        // 24 each start an 8-byte big-endian field: the object count, the root reference and the
        // offset table's position.
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            fail("invalid offset or reference size");
        objectCount_ = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        tableOffset_ = number(trailer + 24, 8);
        // The table must start after the header and at least one object byte, at 9 or later, and
        // must end before the trailer begins.
        if (tableOffset_ < headerSize + 1 || tableOffset_ > trailer)
            fail("offset table outside the file");
        // Checked by division so that it cannot overflow. For example, 20 bytes of table with
        // 2-byte offsets hold at most 10 objects. After this, every reference below objectCount_
        // has its table entry inside the file.
        if (objectCount_ < 1 || objectCount_ > (trailer - tableOffset_) / offsetSize_)
            fail("object count does not fit the offset table");
        if (top >= objectCount_)
            fail("root object out of range");
        // One flag per object; the check above limits the count by the file size, so this
        // allocation is bounded by the input.
        active_.assign(static_cast<std::size_t>(objectCount_), false);
        // Depth starts at 1, as in the XML reader, so both formats share one nesting limit.
        return object(top, 1);
    }

private:
    [[noreturn]] static void fail(const char* what) { throw PropertyListError(what); }

    // Big-endian unsigned number of `size` (1-8) bytes at `pos`, which the caller has bounded.
    std::uint64_t number(std::uint64_t pos, std::size_t size) const
    {
        // Bytes are shifted in most significant first; for size 8 the whole 64-bit value is
        // filled.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | bytes_[static_cast<std::size_t>(pos) + i];
        return value;
    }

    // The object area is [headerSize, tableOffset_); checks that `length` bytes fit at `pos`.
    void need(std::uint64_t pos, std::uint64_t length) const
    {
        // Written as a subtraction rather than pos + length so that a huge length from the file
        // cannot wrap around.
        if (pos > tableOffset_ || length > tableOffset_ - pos)
            fail("object extends past the object area");
    }

    std::uint64_t objectOffset(std::uint64_t ref) const
    {
        // ref is below objectCount_ here, because read() and reference() both check it, so this
        // table read stays inside the file.
        const std::uint64_t offset = number(tableOffset_ + ref * offsetSize_, offsetSize_);
        // Keeping the offset below tableOffset_ guarantees that the marker byte read by object()
        // lies inside the object area.
        if (offset < headerSize || offset >= tableOffset_)
            fail("object offset out of range");
        return offset;
    }

    std::uint64_t reference(std::uint64_t pos) const
    {
        const std::uint64_t ref = number(pos, refSize_);
        if (ref >= objectCount_)
            fail("object reference out of range");
        return ref;
    }

    void countValue(std::uint64_t payloadBytes)
    {
        // Every value counts here, including each repeat of a shared object, so values_ and
        // payload_ are totals for the whole read. Because payload_ never goes above the maximum,
        // the subtraction on the next test cannot underflow.
        if (++values_ > propertyListMaxValues)
            fail("too many values");
        if (payloadBytes > propertyListMaxPayloadBytes - payload_)
            fail("too much string and data content");
        payload_ += static_cast<std::size_t>(payloadBytes);
    }

    // The element count of a marker's low nibble, or of the integer object that follows it.
    std::uint64_t count(std::uint8_t info, std::uint64_t& pos) const
    {
        // A low nibble of 0x0F means the count follows as an integer object whose marker is 0x10
        // to 0x13, holding 1, 2, 4 or 8 bytes. For example, 0x5F 0x10 0x14 gives a length of 20
        // and moves pos past both bytes.
        if (info != 0x0F)
            return info;
        need(pos, 1);
        const std::uint8_t marker = bytes_[static_cast<std::size_t>(pos)];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            fail("invalid count");
        const std::size_t size = std::size_t{1} << (marker & 0x0F);
        need(pos + 1, size);
        const std::uint64_t value = number(pos + 1, size);
        pos += 1 + size;
        return value;
    }

    PropertyListValue object(std::uint64_t ref, std::size_t depth)
    {
        if (depth > propertyListMaxDepth)
            fail("nesting too deep");
        std::uint64_t pos = objectOffset(ref);
        const std::uint8_t marker = bytes_[static_cast<std::size_t>(pos)];
        ++pos;
        const std::uint8_t info = marker & 0x0F;
        // The high nibble selects the type. Each case either returns or calls the noreturn fail(),
        // so no case falls through into the next.
        switch (marker >> 4) {
        case 0x0:
            countValue(0);
            if (marker == 0x08)
                return false;
            if (marker == 0x09)
                return true;
            fail("unsupported simple object");
        case 0x1:
            countValue(0);
            return integer(pos, info);
        case 0x2: {
            countValue(0);
            if (info == 2) {
                need(pos, 4);
                // A 4-byte float is widened to double; only sizes 4 and 8 are accepted.
                return double{std::bit_cast<float>(static_cast<std::uint32_t>(number(pos, 4)))};
            }
            if (info == 3) {
                need(pos, 8);
                return std::bit_cast<double>(number(pos, 8));
            }
            fail("invalid real size");
        }
        case 0x3:
            countValue(0);
            // Only the marker 0x33, an 8-byte double, is a date.
            if (marker != 0x33)
                fail("invalid date");
            need(pos, 8);
            return PropertyListDate{std::bit_cast<double>(number(pos, 8))};
        case 0x4: {
            const std::uint64_t length = count(info, pos);
            // The length is checked against the object area before it is counted or copied, so the
            // size_t casts below cannot truncate.
            need(pos, length);
            countValue(length);
            const auto* begin = bytes_.data() + pos;
            return PropertyListValue::Data(begin, begin + length);
        }
        case 0x5:
        case 0x7: {
            const std::uint64_t length = count(info, pos);
            need(pos, length);
            countValue(length);
            std::string text;
            text.reserve(static_cast<std::size_t>(length));
            // ASCII strings (0x5) map each byte to a code point, while UTF-8 strings (0x7) are
            // decoded and re-encoded code point by code point; in both cases length counts bytes.
            if ((marker >> 4) == 0x5) {
                for (std::uint64_t i = 0; i < length; ++i) // ASCII; stray high bytes read as Latin-1
                    appendUtf8(text, bytes_[static_cast<std::size_t>(pos + i)]);
            } else {
                const std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + pos),
                                           static_cast<std::size_t>(length));
                std::size_t at = 0;
                while (at < raw.size())
                    appendUtf8(text, nextUtf8CodePoint(raw, at));
            }
            return text;
        }
        case 0x6: {
            const std::uint64_t units = count(info, pos);
            // Two bytes per UTF-16 unit; the division keeps the bound free of overflow. The
            // payload limit counts those input bytes, not the length of the UTF-8 result.
            if (units > (tableOffset_ - pos) / 2)
                fail("object extends past the object area");
            countValue(units * 2);
            return utf16ToUtf8(bytes_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(units * 2)),
                               Utf16ByteOrder::bigEndian);
        }
        // Containers count themselves and check for cycles in array() and dictionary(); their
        // elements are read by recursion, one level deeper.
        case 0xA:
        case 0xC: // a set reads as an array
            return array(ref, pos, count(info, pos), depth);
        case 0xD:
            return dictionary(ref, pos, count(info, pos), depth);
        default:
            fail("unsupported object type");
        }
    }

    PropertyListValue integer(std::uint64_t pos, std::uint8_t info) const
    {
        // A size code of 0 to 3 gives 1, 2, 4 or 8 bytes.
        if (info <= 3) {
            const std::size_t size = std::size_t{1} << info;
            need(pos, size);
            const std::uint64_t raw = number(pos, size);
            // 1, 2 and 4 bytes are unsigned; 8 bytes are two's complement.
            return size == 8 ? std::bit_cast<std::int64_t>(raw) : static_cast<std::int64_t>(raw);
        }
        if (info == 4) {
            need(pos, 16);
            const std::uint64_t high = number(pos, 8);
            const std::uint64_t low = number(pos + 8, 8);
            // A 16-byte integer is accepted only when the high word is the sign extension of the
            // low word. For example, a high word of all ones with the low word's top bit set is a
            // negative number that fits in int64.
            const bool fits = (high == 0 && (low >> 63) == 0) || (high == ~std::uint64_t{0} && (low >> 63) == 1);
            if (!fits)
                fail("integer out of range");
            return std::bit_cast<std::int64_t>(low);
        }
        fail("invalid integer size");
    }

    // Marks a container as being read so a reference back to it is found as a cycle.
    struct ActiveGuard {
        std::vector<bool>& active;
        std::size_t index;
        ActiveGuard(std::vector<bool>& a, std::uint64_t ref) : active(a), index(static_cast<std::size_t>(ref))
        {
            if (active[index])
                throw PropertyListError("object reference cycle");
            active[index] = true;
        }
        // The flag is cleared on exit, including during exception unwinding, so only the current
        // chain of ancestors is marked. A shared object that two siblings reference is therefore
        // not taken for a cycle.
        ~ActiveGuard() { active[index] = false; }
        ActiveGuard(const ActiveGuard&) = delete;
        ActiveGuard& operator=(const ActiveGuard&) = delete;
    };

    void needReferences(std::uint64_t pos, std::uint64_t n) const
    {
        // n references of refSize_ bytes each must fit before tableOffset_; the division keeps the
        // test free of overflow.
        if (pos > tableOffset_ || n > (tableOffset_ - pos) / refSize_)
            fail("object extends past the object area");
    }

    PropertyListValue array(std::uint64_t ref, std::uint64_t pos, std::uint64_t n, std::size_t depth)
    {
        needReferences(pos, n);
        countValue(0);
        // Checked before reserve() so that the reservation can never exceed the values still
        // allowed, whatever count the file claims.
        if (n > propertyListMaxValues - values_)
            fail("too many values");
        ActiveGuard guard(active_, ref);
        PropertyListValue::Array items;
        items.reserve(static_cast<std::size_t>(n));
        for (std::uint64_t i = 0; i < n; ++i)
            items.push_back(object(reference(pos + i * refSize_), depth + 1));
        return items;
    }

    PropertyListValue dictionary(std::uint64_t ref, std::uint64_t pos, std::uint64_t n, std::size_t depth)
    {
        // This limit keeps n * 2 from overflowing in the reference check.
        if (n > std::uint64_t{UINT32_MAX})
            fail("object extends past the object area");
        // There are n key references followed by n value references. For example, with n = 2 and
        // 1-byte references, the keys are at pos and pos+1 and the values at pos+2 and pos+3.
        needReferences(pos, n * 2);
        countValue(0);
        ActiveGuard guard(active_, ref);
        PropertyListValue::Dictionary entries;
        for (std::uint64_t i = 0; i < n; ++i) {
            PropertyListValue key = object(reference(pos + i * refSize_), depth + 1);
            if (!key.is(PropertyListValue::Kind::string))
                fail("dictionary key is not a string");
            PropertyListValue value = object(reference(pos + (n + i) * refSize_), depth + 1);
            // With a duplicate key, the later entry replaces the earlier one.
            entries.insert_or_assign(key.string(), std::move(value));
        }
        return entries;
    }

    std::span<const std::uint8_t> bytes_;
    // offsetSize_ and refSize_ are in 1..8 once read() has passed its checks; number() relies on
    // that range.
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<bool> active_;
    std::size_t values_ = 0;
    std::size_t payload_ = 0;
};

} // namespace

PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes)
{
    // A new reader per call, so the value and payload limits apply to each read separately.
    return BinaryReader(bytes).read();
}

} // namespace sorvane
