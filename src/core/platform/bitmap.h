#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace sorvane {

// Decoded pixels shared by the PDF renderer, the image codec and text recognition, so a rendered
// page is encoded or recognised without a copy. 8 bits per sample, rows packed without padding
// (stride = width x bands). Bands: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; alpha is straight
// (not premultiplied). Move-only.
class Bitmap {
public:
    using Release = void (*)(std::uint8_t*);

    // Allocates width x height x bands bytes, left uninitialised. Throws std::invalid_argument for
    // a size below 1 or bands outside 1..4, std::bad_alloc when memory runs out.
    Bitmap(int width, int height, int bands);

    // Takes ownership of pixels allocated elsewhere; release frees them.
    static Bitmap adopt(int width, int height, int bands, std::uint8_t* pixels, Release release);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int bands() const noexcept { return bands_; }
    bool hasAlpha() const noexcept { return bands_ == 2 || bands_ == 4; }
    std::size_t stride() const noexcept;
    std::size_t byteCount() const noexcept;
    std::uint8_t* data() noexcept { return pixels_.get(); }
    const std::uint8_t* data() const noexcept { return pixels_.get(); }

private:
    Bitmap(int width, int height, int bands, std::uint8_t* pixels, Release release);

    int width_;
    int height_;
    int bands_;
    std::unique_ptr<std::uint8_t[], Release> pixels_;
};

// While one is alive, the pixel memory of bitmaps that go is kept (at most `buffers` of them) and
// given to new bitmaps of the same size, so that a job rendering page after page reuses memory
// that is already mapped in instead of having the system fault in fresh pages for every page.
// The kept memory is freed when the last one goes. Any thread may create and destroy one.
class BitmapRecycling {
public:
    explicit BitmapRecycling(std::size_t buffers);
    ~BitmapRecycling();
    BitmapRecycling(const BitmapRecycling&) = delete;
    BitmapRecycling& operator=(const BitmapRecycling&) = delete;
};

// Whether every pixel's red, green and blue are equal in an image of 3 or 4 bands; false for 1 or
// 2 bands. Reads only, and stops at the first row that has colour.
bool coloursAreGrey(const Bitmap& image);

} // namespace sorvane
