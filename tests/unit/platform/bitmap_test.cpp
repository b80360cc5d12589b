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

TEST(Bitmap, GreyVersionKeepsAlphaAndRefusesColour)
{
    Bitmap rgba(2, 1, 4);
    const std::uint8_t pixels[] = {10, 10, 10, 255, 200, 200, 200, 0};
    std::memcpy(rgba.data(), pixels, sizeof pixels);
    const auto grey = greyVersion(rgba);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->bands(), 2);
    EXPECT_EQ(std::memcmp(grey->data(), std::array<std::uint8_t, 4>{10, 255, 200, 0}.data(), 4), 0);

    rgba.data()[5] = 201;
    EXPECT_FALSE(greyVersion(rgba));
    EXPECT_FALSE(greyVersion(Bitmap(2, 1, 1))); // grey already
}

} // namespace
} // namespace sorvane
