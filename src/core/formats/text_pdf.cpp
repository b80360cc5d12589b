/*
 * Writes a text as a PDF through TextLayout, on 595 by 842 pages with a 42-point inset and
 * 12-point type. textPDF creates the layout, then draws page after page, each starting where the
 * last one stopped, until the text is used up. OutputGuard deletes the output file on any exit
 * before keep(), which happens only after close.
 */
#include "core/formats/text_pdf.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/platform/text_layout.h"

#include <system_error>

namespace sorvane::UniversalFormats {

namespace {

constexpr double pageWidth = 595;
constexpr double pageHeight = 842;
constexpr double inset = 42;
constexpr double fontSize = 12;

// Removes the output file unless the writer completes.
class OutputGuard {
public:
    explicit OutputGuard(const std::filesystem::path& path) : path_(path) {}
    ~OutputGuard()
    {
        if (!kept_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

} // namespace

void textPDF(std::string_view text, const std::filesystem::path& to, CancellationToken& token)
{
    auto layout = TextLayout::create(to, pageWidth, pageHeight, text, fontSize);
    if (!layout)
        throw ConversionFailure::message("Could not create the PDF.");
    // The guard is made only after create succeeds.
    OutputGuard output(to);

    // The frame is 511 by 758.
    const LayoutFrame frame{inset, inset, pageWidth - 2 * inset, pageHeight - 2 * inset};
    std::size_t position = 0;
    std::size_t pages = 0;
    for (;;) {
        // A cancellation throws here, and the guard then removes the partial file.
        token.check();
        // The limit is checked before a page is begun, so at most maxTextPdfPages pages are drawn.
        if (pages == maxTextPdfPages) {
            layout->close();
            throw ConversionFailure::message("The text requires more than 500 pages.");
        }
        layout->beginPage();
        const std::size_t drawn = layout->drawFitting(position, frame);
        position += drawn;
        layout->endPage();
        ++pages;
        // A page that fits nothing ends the loop, which would otherwise never end.
        if (drawn == 0 || position >= layout->textSize())
            break;
    }
    // Closing comes before keep(), so a throwing close still removes the file.
    layout->close();
    output.keep();
}

} // namespace sorvane::UniversalFormats
