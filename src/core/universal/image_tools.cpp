#include "core/universal/tool_operations.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/platform/font_files.h"
#include "core/platform/image.h"
#include "core/platform/uuid.h"
#include "core/universal/image_invocations.h"
#include "core/universal/native_route.h"

namespace sorvane::universal {
namespace {

// ImageMagick resolves a font name itself when fontconfig has no file to offer.
constexpr const char* fallbackFont = "DejaVu-Sans";

std::vector<std::string> toolArguments(const FileInfo& file, const std::string& toolID,
                                       const std::filesystem::path& workspace, const channel::Map& options,
                                       CancellationToken& token)
{
    if (!usesRectangle(toolID))
        return imageToolArguments(toolID, options, toolID == "annotate" ? sansFontFile().value_or(fallbackFont) : "");
    // The rectangle is in pixels of the picture as it is shown, so it is checked against the
    // size of the upright image rather than the stored one.
    ImageRectangle rectangle = imageRectangle(options);
    std::filesystem::path upright = normalizedImage(file.url, workspace, token);
    auto source = ImageSource::open(upright);
    PixelSize size = source ? source->pixelSize() : PixelSize{};
    checkRectangle(rectangle, size.width, size.height);
    return rectangleArguments(toolID, rectangle);
}

} // namespace

void image(const std::filesystem::path& input, const std::filesystem::path& output,
           const std::vector<std::string>& arguments, const channel::Map& options,
           const std::filesystem::path& workspace, CancellationToken& token)
{
    ToolPaths names(workspace);
    execute(imageInvocation(names(input), names(output), arguments, options, workspace), names, token);
}

std::filesystem::path normalizedImage(const std::filesystem::path& input, const std::filesystem::path& workspace,
                                      CancellationToken& token)
{
    std::filesystem::path png = workspace / ("normalized-" + Uuid::random().text() + ".png");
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

std::vector<std::filesystem::path> createPdf(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                             CancellationToken& token)
{
    std::vector<std::filesystem::path> pages;
    for (const FileInfo& file : files)
        pages.push_back(normalizedImage(file.url, workspace, token));
    return runNative("images_pdf", pages, workspace, {}, token);
}

} // namespace sorvane::universal
