#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace sorvane {

// A rectangle on a page in points, measured from the page's top-left corner.
struct LayoutFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Writes a PDF page by page, filling frames with one text set in the default sans font, black.
// Positions and counts are byte offsets into the text as laid out (UTF-8); they always fall on
// user-perceived character boundaries.
class TextLayout {
public:
    // Opens the PDF file at path (replacing it) with pages of the given size in points.
    // Invalid UTF-8 and NUL bytes in the text are laid out as U+FFFD. Returns nothing when the
    // file cannot be created.
    static std::unique_ptr<TextLayout> create(const std::filesystem::path& path, double pageWidth, double pageHeight,
                                              std::string_view text, double fontSize);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size in bytes of the text as laid out.
    std::size_t textSize() const;

    void beginPage();
    // Lays out the text from position into the frame, draws the whole lines that fit and returns
    // how many bytes of the text they hold (0 when not even one line fits). Only about one
    // frame's worth of text is laid out, however long the rest is.
    std::size_t drawFitting(std::size_t position, const LayoutFrame& frame);
    void endPage();

    // Finishes the file. Throws std::system_error when it could not be written completely.
    void close();

private:
    struct State;
    explicit TextLayout(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace sorvane
