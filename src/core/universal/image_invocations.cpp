/*
 * Turns a job's options into ImageMagick argument lists. imageToolArguments takes a tool's steps
 * from a fixed table, and rectangleArguments serves crop and redact once checkRectangle has
 * accepted the rectangle. imageInvocation wraps any steps in the shared command with resource
 * limits, orientation, flattening, stripping and quality. Options are validated while the
 * arguments are built, so a bad value throws ConversionFailure before any ToolInvocation is
 * returned.
 */
#include "core/universal/image_invocations.h"

#include "core/universal/result_placement.h"

#include "core/base/conversion_failure.h"
#include "core/formats/grapheme_clusters.h"
#include "core/universal/option_fields.h"
#include "core/universal/option_readers.h"
#include "core/universal/text_files.h"

#include <algorithm>
#include <functional>
#include <map>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

constexpr const char* unavailableText = "This image tool is unavailable.";
constexpr const char* rotationText = "Choose a quarter-turn rotation.";
constexpr const char* annotationText = "Keep annotations below 2,000 characters and start with literal text.";
constexpr const char* rectangleText = "The rectangle must fit within the oriented image's width and height.";

std::string text(std::int64_t value)
{
    return std::to_string(value);
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Counts grapheme clusters, not bytes, and stops once the count passes stopAfter, so the result is
// at most stopAfter + 1: with 2000, a 5000-cluster text returns 2001 without being walked to its
// end.
std::size_t characterCount(std::string_view value, std::size_t stopAfter)
{
    UniversalFormats::GraphemeClusters characters(value);
    std::size_t count = 0;
    while (count <= stopAfter && characters.next())
        ++count;
    return count;
}

// The annotation as ImageMagick must receive it: a leading "@" would make it read a file instead
// of drawing the text, and "%" starts one of its escapes unless doubled.
std::string annotation(const channel::Map& options)
{
    auto found = options.find("text");
    std::string value = (found != options.end() && found->second.isText()) ? found->second.asText() : "Note";
    // Exactly 2000 clusters pass and 2001 throw; a leading "@" is refused rather than escaped.
    if (characterCount(value, maxAnnotationLength) > maxAnnotationLength || value.starts_with('@'))
        throw ConversionFailure::message(annotationText);
    // Doubling turns "50%" into "50%%", which ImageMagick draws as "50%".
    std::string escaped;
    for (char c : value) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

using ToolArguments = std::function<Arguments(const channel::Map&, const std::filesystem::path&)>;

// Built once on first use; the transparent comparator lets find take the tool's string_view
// directly. Each row's steps land between auto-orientation and the output settings of
// imageInvocation.
const std::map<std::string, ToolArguments, std::less<>>& toolTable()
{
    static const std::map<std::string, ToolArguments, std::less<>> table{
        {"compress", [](const channel::Map&, const std::filesystem::path&) { return Arguments{"-strip"}; }},
        {"background",
         [](const channel::Map& options, const std::filesystem::path&) {
             return Arguments{"-background", color(options), "-alpha", "remove", "-alpha", "off"};
         }},
        {"edit",
         [](const channel::Map& options, const std::filesystem::path&) {
             // The ">" flag only shrinks: with a limit of 2000, a larger image is scaled to fit
             // inside 2000 by 2000 keeping its aspect ratio, and a smaller one is left as it is.
             std::string limit = text(integer(options, fields::maxDimension));
             std::int64_t rotation = integer(options, fields::rotation);
             // 90, 180 and 270 pass; 45 and 360 throw.
             if (rotation % 90 != 0 || rotation > 270)
                 throw ConversionFailure::message(rotationText);
             return Arguments{"-rotate", text(rotation), "-resize", limit + "x" + limit + ">"};
         }},
        {"annotate",
         [](const channel::Map& options, const std::filesystem::path& font) {
             std::string value = annotation(options);
             std::string x = text(integer(options, fields::annotateX));
             std::string y = text(integer(options, fields::annotateY));
             // NorthWest gravity makes "+x+y" an offset from the top-left corner, so x 10 and y 20
             // place the text 10 pixels right and 20 pixels down.
             return Arguments{"-font",    font.string(), "-fill",     color(options),    "-pointsize", "32",
                              "-gravity", "NorthWest",   "-annotate", "+" + x + "+" + y, value};
         }},
    };
    return table;
}

} // namespace

ToolInvocation imageInvocation(const std::filesystem::path& input, const std::filesystem::path& output,
                               const std::vector<std::string>& arguments, const channel::Map& options,
                               const std::filesystem::path& workspace)
{
    double quality = number(options, fields::formatQuality);
    // "[0]" reads only the first frame or page, and -auto-orient turns the image upright before
    // the caller's steps, so their coordinates refer to the upright image.
    Arguments a{"-limit",
                "memory",
                "128MiB",
                "-limit",
                "map",
                "256MiB",
                "-limit",
                "disk",
                "512MiB",
                "-limit",
                "time",
                "60",
                input.string() + "[0]",
                "-auto-orient"};
    a.insert(a.end(), arguments.begin(), arguments.end());
    // Flattening comes after the caller's steps, so transparency left by a tool also becomes white
    // in these formats.
    if (oneOf(lowerExtension(output), {"jpg", "bmp", "heic"}))
        a.insert(a.end(), {"-background", "white", "-alpha", "remove", "-alpha", "off"});
    // The quality is scaled by 100 and truncated: 0.5 becomes "-quality 50".
    a.insert(a.end(), {"-strip", "-quality", text(static_cast<std::int64_t>(quality * 100)), output.string()});
    ToolInvocation invocation("magick", std::move(a), imageTimeout);
    invocation.environment["MAGICK_TEMPORARY_PATH"] = workspace.string();
    return invocation;
}

ImageRectangle imageRectangle(const channel::Map& options)
{
    return ImageRectangle{integer(options, fields::imageX), integer(options, fields::imageY),
                          integer(options, fields::imageWidth), integer(options, fields::imageHeight)};
}

void checkRectangle(const ImageRectangle& rectangle, std::int64_t width, std::int64_t height)
{
    // Only the far edges are compared: on a 100 by 80 image, x 60 with width 40 passes and width
    // 41 throws.
    if (rectangle.x + rectangle.width > width || rectangle.y + rectangle.height > height)
        throw ConversionFailure::message(rectangleText);
}

bool usesRectangle(std::string_view tool)
{
    return tool == "crop" || tool == "redact";
}

std::vector<std::string> imageToolArguments(std::string_view tool, const channel::Map& options,
                                            const std::filesystem::path& font)
{
    auto found = toolTable().find(tool);
    if (found == toolTable().end())
        throw ConversionFailure::message(unavailableText);
    return found->second(options, font);
}

std::vector<std::string> rectangleArguments(std::string_view tool, const ImageRectangle& r)
{
    // x 10, y 20, width 30 and height 40 give "30x40+10+20"; +repage drops the offset the crop
    // leaves, so the result starts at the origin.
    if (tool == "crop")
        return {"-crop", text(r.width) + "x" + text(r.height) + "+" + text(r.x) + "+" + text(r.y), "+repage"};
    // The drawn rectangle takes inclusive corner pixels: x 10 with width 30 paints columns 10
    // through 39.
    if (tool == "redact")
        return {"-fill", "black", "-draw",
                "rectangle " + text(r.x) + "," + text(r.y) + " " + text(r.x + r.width - 1) + "," +
                    text(r.y + r.height - 1)};
    throw ConversionFailure::message(unavailableText);
}

std::string imageToolOutputName(std::string_view tool, const std::filesystem::path& input)
{
    // Only compress of a jpg or jpeg input keeps JPEG; every other case writes PNG.
    bool jpeg = tool == "compress" && oneOf(lowerExtension(input), {"jpg", "jpeg"});
    return "result-" + toolResultWord(tool) + (jpeg ? ".jpg" : ".png");
}

} // namespace sorvane::universal
