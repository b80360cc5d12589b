#include "core/platform/photo_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// An APP1 Exif segment's data with one IFD0 entry (tag, type, value), in either byte order.
std::vector<std::uint8_t> exifWith(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t value)
{
    std::vector<std::uint8_t> out{'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](std::uint32_t v) {
        if (little)
            out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        else
            out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    };
    const auto u32 = [&](std::uint32_t v) {
        if (little) {
            u16(v & 0xffff);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xffff);
        }
    };
    out.insert(out.end(),
               little ? std::initializer_list<std::uint8_t>{'I', 'I'} : std::initializer_list<std::uint8_t>{'M', 'M'});
    u16(42);
    u32(8); // IFD0 right after the header
    u16(1); // one entry
    u16(tag);
    u16(type);
    u32(1);
    if (type == 3) {
        u16(value);
        u16(0);
    } else {
        u32(value);
    }
    u32(0); // no next IFD
    return out;
}

TEST(ExifOrientation, ReadsTheTagAndFallsBackToUprightOnAnythingElse)
{
    struct Row {
        const char* name;
        std::vector<std::uint8_t> segment;
        int expected;
    };
    std::vector<std::uint8_t> cut = exifWith(false, 0x0112, 3, 6);
    cut.resize(cut.size() - 10); // the entry's value is cut off
    std::vector<std::uint8_t> justPastTheCount = exifWith(false, 0x0112, 3, 6);
    justPastTheCount.resize(6 + 11); // the header, the entry count and one byte of the entry
    std::vector<std::uint8_t> farOffset = exifWith(true, 0x0112, 3, 6);
    farOffset[10] = 0xf0; // IFD0 offset far past the end
    std::vector<std::uint8_t> manyEntries = exifWith(true, 0x0110, 3, 6);
    manyEntries[14] = 0xff; // claims 65,535 entries in a few bytes
    manyEntries[15] = 0xff;
    std::vector<std::uint8_t> notExif = exifWith(true, 0x0112, 3, 6);
    notExif[0] = 'X';
    const Row rows[] = {
        {"little-endian SHORT", exifWith(true, 0x0112, 3, 6), 6},
        {"big-endian SHORT", exifWith(false, 0x0112, 3, 8), 8},
        {"LONG", exifWith(true, 0x0112, 4, 3), 3},
        {"value outside 1 ... 8", exifWith(true, 0x0112, 3, 9), 1},
        {"other tag only", exifWith(true, 0x0110, 3, 6), 1},
        {"cut short", cut, 1},
        {"cut inside the first entry", justPastTheCount, 1},
        {"offset past the end", farOffset, 1},
        {"more entries than bytes", manyEntries, 1},
        {"not Exif", notExif, 1},
        {"empty", {}, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exifOrientation(row.segment), row.expected) << row.name;
}

TEST(BoundedSize, TheLongerSideBecomesTheBoundTheOtherInProportion)
{
    struct Row {
        int width, height, bound, expectedWidth, expectedHeight;
    };
    const Row rows[] = {
        {6000, 4000, 1600, 1600, 1067},                                                           // 1066.67 rounds up
        {4000, 6000, 1600, 1067, 1600}, {3001, 1999, 1000, 1000, 666}, {130, 4097, 300, 10, 300}, // 9.52
        {5000, 10, 100, 100, 1},    // never below one pixel
        {800, 600, 1600, 800, 600}, // within the bound: unchanged
        {1600, 1200, 1600, 1600, 1200},
    };
    for (const Row& row : rows) {
        const ScaledSize size = boundedSize(row.width, row.height, row.bound);
        EXPECT_EQ(size.width, row.expectedWidth) << row.width << " x " << row.height;
        EXPECT_EQ(size.height, row.expectedHeight) << row.width << " x " << row.height;
    }
}

} // namespace
} // namespace sorvane
