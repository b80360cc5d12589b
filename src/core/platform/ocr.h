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
struct TextLayerWriterState;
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
    friend class TextLayerWriter;
    std::unique_ptr<detail::TextRecognizerState> state_;
};

// A PDF of invisible text being written, one page per recognised image. Each page is the image's
// size at 2 pixels per point and holds the recognised words, each at the place and width the image
// shows it, in a glyphless font drawn invisibly (text render mode 3). Laid over the page the image
// was rendered from (PdfPage::addOverlay), it makes that page searchable and its text selectable.
// The file is written as pages are added; one object is used by one thread at a time, with a
// recognizer that recognises nothing else meanwhile.
class TextLayerWriter {
public:
    // Starts the file, whose name must end in ".pdf". Throws PlatformError when it cannot be
    // created.
    TextLayerWriter(TextRecognizer& recognizer, const std::filesystem::path& file);
    TextLayerWriter(TextLayerWriter&&) noexcept;
    TextLayerWriter& operator=(TextLayerWriter&&) noexcept;
    // A file that was not finished is left incomplete for the caller to remove.
    ~TextLayerWriter();

    // Recognises the image, as recognize() does, and adds its page. Returns the recognised lines
    // as recognize() does. Throws PlatformError.
    std::vector<std::string> addPage(const Bitmap& image);
    // Completes the file and closes it. Throws PlatformError when it cannot be written.
    void finish();

private:
    std::unique_ptr<detail::TextLayerWriterState> state_;
};

} // namespace sorvane
