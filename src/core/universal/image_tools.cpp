/*
 * Runs the image conversion and the image tools, and builds PDFs from images. imageTool gathers a
 * tool's steps, measuring the upright image first for crop and redact, names the output in the
 * workspace and hands everything to image, which executes the shared ImageMagick invocation.
 * normalizedImage takes the same path with no steps to make an upright PNG copy. imagesPdf embeds
 * each image as a page, converts what the PDF library cannot take through normalizedImage, and
 * checks the token between pages.
 */
#include "core/universal/tool_operations.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/engine/image_actions.h"
#include "core/platform/font_files.h"
#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "core/platform/uuid.h"
#include "core/universal/image_invocations.h"
#include "core/universal/text_files.h"

#include <algorithm>
#include <optional>
#include <span>

namespace sorvane::universal {
namespace {

// ImageMagick resolves a font name itself when fontconfig has no file to offer.
constexpr const char* fallbackFont = "DejaVu-Sans";
constexpr const char* pageFailureText = "Could not create a PDF page from this image.";

// JPEG and PNG files go into a PDF with their own data: a JPEG's compressed data is what PDF's
// DCT filter reads, so the photo keeps its bytes and its quality.
bool isEmbeddable(const std::vector<std::uint8_t>& bytes)
{
    static constexpr std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Data shorter than a signature never matches.
    auto startsWith = [&](std::span<const std::uint8_t> magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    return startsWith(jpeg) || startsWith(png);
}

std::vector<std::string> toolArguments(const FileInfo& file, const std::string& toolID,
                                       const std::filesystem::path& workspace, const channel::Map& options,
                                       CancellationToken& token)
{
    // Only annotate gets a font: the sans font file when one is found, otherwise the fallback
    // name; other tools get an empty path.
    if (!usesRectangle(toolID))
        return imageToolArguments(toolID, options, toolID == "annotate" ? sansFontFile().value_or(fallbackFont) : "");
    // The rectangle is in pixels of the picture as it is shown, so it is checked against the
    // size of the upright image rather than the stored one.
    ImageRectangle rectangle = imageRectangle(options);
    // Measuring costs a full ImageMagick run into the workspace before the tool itself runs.
    std::filesystem::path upright = normalizedImage(file.url, workspace, token);
    auto source = ImageSource::open(upright);
    // If the PNG cannot be opened, the size stays zero and the rectangle is checked against a 0 by
    // 0 image.
    PixelSize size = source ? source->pixelSize() : PixelSize{};
    checkRectangle(rectangle, size.width, size.height);
    return rectangleArguments(toolID, rectangle);
}

} // namespace

void image(const std::filesystem::path& input, const std::filesystem::path& output,
           const std::vector<std::string>& arguments, const channel::Map& options,
           const std::filesystem::path& workspace, CancellationToken& token)
{
    // The same ToolPaths object maps both paths and goes to execute with the invocation.
    ToolPaths names(workspace);
    execute(imageInvocation(names(input), names(output), arguments, options, workspace), names, token);
}

std::filesystem::path normalizedImage(const std::filesystem::path& input, const std::filesystem::path& workspace,
                                      CancellationToken& token)
{
    // A random name keeps several normalizations in one workspace, such as those of different
    // pages in imagesPdf, from overwriting each other.
    std::filesystem::path png = workspace / ("normalized-" + Uuid::random().text() + ".png");
    // With no steps and no options, the result is the upright first frame without metadata.
    image(input, png, {}, {}, workspace, token);
    return png;
}

std::filesystem::path imageTool(const FileInfo& file, const std::string& toolID, const std::filesystem::path& workspace,
                                const channel::Map& options, CancellationToken& token)
{
    std::vector<std::string> arguments = toolArguments(file, toolID, workspace, options, token);
    std::filesystem::path output = workspace / imageToolOutputName(toolID, file.url);
    image(file.url, output, arguments, options, workspace, token);
    return output;
}

void imagesPdf(const std::vector<std::filesystem::path>& images, const std::filesystem::path& output,
               const std::filesystem::path& workspace, CancellationToken& token)
{
    // Checked for the whole set before any page is made.
    checkCombinedPixels(images);
    PdfDocument document = PdfDocument::create();
    for (const auto& file : images) {
        token.check();
        const std::vector<std::uint8_t> bytes = readBytes(file);
        std::optional<PdfPage> page;
        // A JPEG or PNG is tried with its own data; any other format, or data the PDF library
        // rejects, is converted to PNG first.
        if (isEmbeddable(bytes)) {
            try {
                page = PdfPage::fromEncodedImage(bytes);
            } catch (const PlatformError&) {
                // Data the PDF library cannot read goes the way of every other format.
            }
        }
        // A PlatformError on the converted PNG or while appending becomes the page message; other
        // exceptions pass through unchanged.
        try {
            if (!page)
                page = PdfPage::fromEncodedImage(readBytes(normalizedImage(file, workspace, token)));
            document.appendPage(*page);
        } catch (const PlatformError&) {
            throw ConversionFailure::message(pageFailureText);
        }
    }
    // A cancellation during the last page stops the job before the PDF is saved.
    token.check();
    const std::vector<std::uint8_t> pdf = document.save();
    // The saved bytes are written unchanged, only viewed as characters.
    writeText(output, std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
}

std::vector<std::filesystem::path> createPdf(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                             CancellationToken& token)
{
    std::vector<std::filesystem::path> images;
    // Pages follow the order of the files.
    for (const FileInfo& file : files)
        images.push_back(file.url);
    // The fixed name means a second call in the same workspace replaces the earlier PDF.
    const std::filesystem::path output = workspace / "result.pdf";
    imagesPdf(images, output, workspace, token);
    return {output};
}

} // namespace sorvane::universal
