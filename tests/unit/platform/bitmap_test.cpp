#include "core/platform/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

namespace sorvane {
namespace {

TEST(BitmapRecycling, ReusesAReleasedBufferOfTheSameSizeOnlyWhileAlive)
{
    const std::uint8_t* first = nullptr;
    {
        const BitmapRecycling recycling(1);
        {
            Bitmap page(300, 200, 3);
            std::memset(page.data(), 7, page.byteCount());
            first = page.data();
        }
        // Released on another thread, as the page encoders do.
        std::thread([] { Bitmap other(300, 200, 3); }).join();
        Bitmap sameSize(200, 300, 3); // the same number of bytes
        EXPECT_EQ(sameSize.data(), first);
        EXPECT_EQ(sameSize.data()[0], 7); // reused as it was; callers write every pixel
        Bitmap otherSize(300, 200, 4);
        EXPECT_NE(otherSize.data(), first);
    }
    // After the scope nothing is kept: a bitmap still lives and is freed normally later.
    Bitmap later(300, 200, 3);
    std::memset(later.data(), 0, later.byteCount());
    EXPECT_EQ(later.width(), 300);
}

// Every pixel of a grey image is checked, wherever in the image and in a pass's blocks the one
// coloured sample falls; alpha never counts as colour.
TEST(Bitmap, ColoursAreGreyFindsOneColouredSampleAnywhere)
{
    for (const int bands : {3, 4}) {
        // 37 x 23 pixels: rows that do not end on a block, and a tail after the last block.
        Bitmap image(37, 23, bands);
        for (std::size_t i = 0; i < image.byteCount(); i += static_cast<std::size_t>(bands)) {
            const auto level = static_cast<std::uint8_t>(i * 13 / 7);
            std::memset(image.data() + i, level, 3);
            if (bands == 4)
                image.data()[i + 3] = static_cast<std::uint8_t>(255 - level);
        }
        SCOPED_TRACE(bands);
        EXPECT_TRUE(coloursAreGrey(image));
        const std::size_t pixels = image.byteCount() / static_cast<std::size_t>(bands);
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            for (std::size_t band = 0; band < 3; ++band) {
                std::uint8_t& sample = image.data()[pixel * static_cast<std::size_t>(bands) + band];
                sample = static_cast<std::uint8_t>(sample ^ 1);
                ASSERT_FALSE(coloursAreGrey(image)) << "pixel " << pixel << " band " << band;
                sample = static_cast<std::uint8_t>(sample ^ 1);
            }
        }
        EXPECT_TRUE(coloursAreGrey(image));
    }
    EXPECT_FALSE(coloursAreGrey(Bitmap(4, 4, 1))); // grey already
    EXPECT_FALSE(coloursAreGrey(Bitmap(4, 4, 2)));
}

} // namespace
} // namespace sorvane
