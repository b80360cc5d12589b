#include "core/platform/photo_decoder.h"

#include "core/platform/jpeg_encoder.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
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

// A JPEG of noise over colour ramps (so that rows differ and a row handed over too early shows),
// with an Exif orientation segment when `orientation` is not 0.
std::vector<std::uint8_t> photo(int width, int height, int bands, int orientation)
{
    Bitmap image(width, height, bands);
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int b = 0; b < bands; ++b) {
                seed = seed * 1664525U + 1013904223U;
                const int value = (x * 255) / width + (b == 1 ? (y * 255) / height : 0) + static_cast<int>(seed >> 28);
                image.data()[static_cast<std::size_t>(y) * image.stride() + static_cast<std::size_t>(x * bands + b)] =
                    static_cast<std::uint8_t>(value % 256);
            }
        }
    }
    std::vector<std::uint8_t> jpeg = encodeJpeg(image, 90);
    if (orientation != 0) {
        const std::vector<std::uint8_t> exif = exifWith(true, 0x0112, 3, static_cast<std::uint32_t>(orientation));
        const std::size_t length = exif.size() + 2;
        std::vector<std::uint8_t> segment{0xff, 0xe1, static_cast<std::uint8_t>(length >> 8),
                                          static_cast<std::uint8_t>(length)};
        segment.insert(segment.end(), exif.begin(), exif.end());
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    }
    return jpeg;
}

struct RowsRow {
    const char* name;
    int width;
    int height;
    int bands;
    int orientation; // 0: no Exif segment
    int bound;
    int expectedWidth;
    int expectedHeight;

    friend void PrintTo(const RowsRow& row, std::ostream* out) { *out << row.name; }
};

class PhotoRows : public testing::TestWithParam<RowsRow> {};

// Every row reaches the sink once, top to bottom, already as it is in the result: a row handed
// over before its last input rows were in, or before it was turned, differs from the result's.
TEST_P(PhotoRows, EachRowIsHandedOverOnceInOrderAndFinal)
{
    const RowsRow& row = GetParam();
    const std::vector<std::uint8_t> jpeg = photo(row.width, row.height, row.bands, row.orientation);
    const PhotoInput input{{}, jpeg};
    const std::optional<PhotoHeader> header = readPhotoHeader(input);
    ASSERT_TRUE(header);
    std::vector<std::vector<std::uint8_t>> handed;
    const Bitmap result = decodePhoto(input, row.bound, [&](const Bitmap& image, int y) {
        ASSERT_EQ(y, static_cast<int>(handed.size()));
        const std::uint8_t* start = image.data() + static_cast<std::size_t>(y) * image.stride();
        handed.emplace_back(start, start + image.stride());
    });
    EXPECT_EQ(result.width(), row.expectedWidth);
    EXPECT_EQ(result.height(), row.expectedHeight);
    EXPECT_EQ(result.bands(), row.bands);
    const ScaledSize planned = uprightSize(*header, row.bound);
    EXPECT_EQ(planned.width, row.expectedWidth);
    EXPECT_EQ(planned.height, row.expectedHeight);
    // The same picture as the photo without its orientation segment, decoded and then turned.
    const std::vector<std::uint8_t> stored = photo(row.width, row.height, row.bands, 0);
    const Bitmap upright = orientImage(decodePhoto(PhotoInput{{}, stored}, row.bound), row.orientation);
    ASSERT_EQ(upright.byteCount(), result.byteCount());
    EXPECT_EQ(std::memcmp(upright.data(), result.data(), result.byteCount()), 0);
    ASSERT_EQ(handed.size(), static_cast<std::size_t>(result.height()));
    for (int y = 0; y < result.height(); ++y) {
        const std::uint8_t* final = result.data() + static_cast<std::size_t>(y) * result.stride();
        EXPECT_EQ(std::memcmp(handed[static_cast<std::size_t>(y)].data(), final, result.stride()), 0) << "row " << y;
    }
}

// 640 x 480 to 200 px is decoded at 3/8 (240 x 180) and reduced on the second thread, where rows
// are handed over as they are made; 1000 x 3 and 3 x 1000 reduce to a single row or column.
INSTANTIATE_TEST_SUITE_P(Rows, PhotoRows,
                         testing::Values(RowsRow{"Reduced", 640, 480, 3, 0, 200, 200, 150},
                                         RowsRow{"ReducedGrey", 640, 480, 1, 0, 200, 200, 150},
                                         RowsRow{"ReducedToOneRow", 1000, 3, 3, 0, 300, 300, 1},
                                         RowsRow{"ReducedToOneColumn", 3, 1000, 3, 0, 300, 1, 300},
                                         RowsRow{"ReducedAndTurned", 640, 480, 3, 6, 200, 150, 200},
                                         RowsRow{"ReducedAndMirrored", 640, 480, 3, 2, 200, 200, 150},
                                         RowsRow{"ScaledByTheDecoderAlone", 800, 600, 3, 0, 200, 200, 150},
                                         RowsRow{"WithinTheBound", 64, 48, 3, 0, 100, 64, 48},
                                         RowsRow{"OnePixel", 1, 1, 3, 0, 100, 1, 1}),
                         test::RowName());

// A sink that fails stops the decoding, and its own exception comes out, not a decoder's.
TEST(PhotoRowsFailure, ASinkThatThrowsStopsTheDecodingWithItsOwnException)
{
    struct SinkFailed : std::exception {};
    const std::vector<std::uint8_t> jpeg = photo(640, 480, 3, 0);
    int calls = 0;
    EXPECT_THROW(decodePhoto(PhotoInput{{}, jpeg}, 200,
                             [&](const Bitmap&, int y) {
                                 ++calls;
                                 if (y == 3)
                                     throw SinkFailed();
                             }),
                 SinkFailed);
    EXPECT_EQ(calls, 4);
}

} // namespace
} // namespace sorvane
