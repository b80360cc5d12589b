#pragma once

#include "core/platform/bitmap.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Text recognition, backed by Tesseract 5 (ocr.cpp): LSTM engine, English data, dictionary on.
// Failures are thrown as PlatformError (core/platform/platform_error.h) with the library's
// description.

namespace sorvane {

namespace detail {
struct TextRecognizerState;
} // namespace detail

// One loaded recognition model. Loading takes a moment, so keep one per job and recognise every
// page with it. One object is used by one thread at a time; separate objects may run at once.
class TextRecognizer {
public:
    // Loads the English model. Throws PlatformError when it is missing.
    TextRecognizer();
    TextRecognizer(TextRecognizer&&) noexcept;
    TextRecognizer& operator=(TextRecognizer&&) noexcept;
    ~TextRecognizer();

    // The recognised text lines in reading order, each the best candidate, without line breaks;
    // empty lines are left out. An image with alpha is read as composed over white.
    std::vector<std::string> recognize(const Bitmap& image);
    // The first image of a file, decoded upright at full size (at most 16,384 pixels per side).
    std::vector<std::string> recognize(const std::filesystem::path& imageFile);

private:
    std::unique_ptr<detail::TextRecognizerState> state_;
};

} // namespace sorvane
