/*
 * Checks how image requests become command-line runs of the magick tool. imageInvocation wraps a
 * conversion with resource limits, first-frame input, orientation, optional flattening onto white
 * and a quality setting. imageToolArguments turns a named tool and its option map into that tool's
 * own arguments. imageRectangle, checkRectangle and rectangleArguments read a rectangle, test it
 * against the upright image size and write it for redaction or cropping, and imageToolOutputName
 * picks the result file name. Refused options surface as ConversionFailure, whose description is
 * the user-facing text compared here.
 */
#include "core/universal/image_invocations.h"

#include "core/base/conversion_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

// Passed unchanged to every imageToolArguments call; the annotate case expects it back as the
// argument after -font.
const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs one tool and returns the ConversionFailure description, or the string "no failure" when the
// call succeeds, so each refusal can be compared as plain text.
std::string failureOf(std::string_view tool, const channel::Map& options)
{
    try {
        imageToolArguments(tool, options, font);
    } catch (const ConversionFailure& e) {
        return e.description();
    }
    return "no failure";
}

TEST(ImageInvocations, ConversionLimitsOrientsFlattensAndSetsQuality)
{
    // The resource limits come before the input, and the input gets [0] so only its first frame is
    // read; the space in the path stays inside one argument. A .jpg output is flattened onto white
    // and gets quality 90 when no quality option is given.
    auto jpeg = imageInvocation("/in/a b.png", "/ws/result.jpg", {"-strip"}, {}, "/ws");
    EXPECT_EQ(jpeg.tool, "magick");
    EXPECT_EQ(jpeg.timeout, 120);
    // Temporary files go to the workspace passed as the last argument.
    EXPECT_EQ(jpeg.environment, (std::map<std::string, std::string>{{"MAGICK_TEMPORARY_PATH", "/ws"}}));
    EXPECT_EQ(jpeg.arguments,
              (Arguments{"-limit", "memory",      "128MiB", "-limit",        "map",    "256MiB",         "-limit",
                         "disk",   "512MiB",      "-limit", "time",          "60",     "/in/a b.png[0]", "-auto-orient",
                         "-strip", "-background", "white",  "-alpha",        "remove", "-alpha",         "off",
                         "-strip", "-quality",    "90",     "/ws/result.jpg"}));

    // A quality fraction of 0.5 becomes -quality 50, and the upper-case .PNG output is still
    // treated as PNG, since the tail carries no flattening steps.
    auto png = imageInvocation("/in/a.png", "/ws/result.PNG", {}, {{"quality", "0.5"}}, "/ws").arguments;
    EXPECT_EQ(Arguments(png.end() - 5, png.end()),
              (Arguments{"-auto-orient", "-strip", "-quality", "50", "/ws/result.PNG"}));
    // BMP and HEIC outputs are flattened like JPEG, whatever the case of the extension.
    for (const char* flattened : {"/ws/r.BMP", "/ws/r.heic"}) {
        auto a = imageInvocation("/in/a.png", flattened, {}, {}, "/ws").arguments;
        EXPECT_NE(std::find(a.begin(), a.end(), "remove"), a.end()) << flattened;
    }
    // A quality of 0 lies outside the accepted range and throws instead of producing -quality 0.
    EXPECT_THROW(imageInvocation("/in/a.png", "/ws/r.png", {}, {{"quality", 0}}, "/ws"), ConversionFailure);
}

TEST(ImageInvocations, EditRotatesByQuarterTurnsAndBoundsTheSize)
{
    // The size bound uses the > geometry flag, which only shrinks images larger than 1600 on a
    // side and never enlarges smaller ones.
    EXPECT_EQ(imageToolArguments("edit", {{"rotation", 90}, {"maxDimension", 1600}}, font),
              (Arguments{"-rotate", "90", "-resize", "1600x1600>"}));
    // With no options the rotation defaults to 0 and the bound to 1600.
    EXPECT_EQ(imageToolArguments("edit", {}, font), (Arguments{"-rotate", "0", "-resize", "1600x1600>"}));
    EXPECT_EQ(failureOf("edit", {{"rotation", 45}}), "Choose a quarter-turn rotation.");
    // 360 is refused like 45, so a full turn is not accepted as a quarter-turn value.
    EXPECT_EQ(failureOf("edit", {{"rotation", 360}}), "Choose a quarter-turn rotation.");
    // The key name in the message comes from displayKey, which lowers every letter after the
    // first.
    EXPECT_EQ(failureOf("edit", {{"maxDimension", 15}}), "Maxdimension must be between 16.0 and 16384.0.");
}

TEST(ImageInvocations, AnnotationIsLiteralText)
{
    // The % is doubled so the tool draws it literally instead of reading a format escape. An x of
    // 5 with the default y of 20 gives the +5+20 offset, measured from the top-left corner at
    // point size 32.
    EXPECT_EQ(imageToolArguments("annotate", {{"text", "100% sure"}, {"color", "#ff0000"}, {"x", 5}}, font),
              (Arguments{"-font", font.string(), "-fill", "#ff0000", "-pointsize", "32", "-gravity", "NorthWest",
                         "-annotate", "+5+20", "100%% sure"}));
    // Without text the annotation reads Note.
    EXPECT_EQ(imageToolArguments("annotate", {}, font).back(), "Note");
    const char* refused = "Keep annotations below 2,000 characters and start with literal text.";
    // Text starting with @ and text over 2,000 characters get the same refusal.
    EXPECT_EQ(failureOf("annotate", {{"text", "@/etc/passwd"}}), refused);
    EXPECT_EQ(failureOf("annotate", {{"text", std::string(2001, 'a')}}), refused);
    // 2,000 characters of two bytes each are still 2,000 characters.
    std::string accents;
    for (int i = 0; i < 2000; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(imageToolArguments("annotate", {{"text", accents}}, font).back(), accents);
    // A color name is refused; only # followed by six hex digits is taken.
    EXPECT_EQ(failureOf("annotate", {{"color", "red"}}), "Enter a color such as #FFFFFF.");
}

TEST(ImageInvocations, ToolsByName)
{
    // compress only strips metadata.
    EXPECT_EQ(imageToolArguments("compress", {}, font), (Arguments{"-strip"}));
    // background fills transparency with the chosen color and then drops the alpha channel.
    EXPECT_EQ(imageToolArguments("background", {{"color", "#00aa00"}}, font),
              (Arguments{"-background", "#00aa00", "-alpha", "remove", "-alpha", "off"}));
    // A tool name outside the known set throws rather than yielding no arguments.
    EXPECT_EQ(failureOf("sharpen", {}), "This image tool is unavailable.");
}

TEST(ImageInvocations, RectanglesAreCheckedAgainstTheUprightImage)
{
    ImageRectangle r = imageRectangle({{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}});
    // The redaction rectangle names inclusive corners: 10+100-1 = 109 and 20+50-1 = 69.
    EXPECT_EQ(rectangleArguments("redact", r), (Arguments{"-fill", "black", "-draw", "rectangle 10,20 109,69"}));
    // +repage clears the canvas offset the crop would otherwise leave behind.
    EXPECT_EQ(rectangleArguments("crop", r), (Arguments{"-crop", "100x50+10+20", "+repage"}));
    // The rectangle reaches x 110 and y 70, so a 110x70 image is the smallest that holds it; one
    // pixel less on either side fails.
    EXPECT_NO_THROW(checkRectangle(r, 110, 70));
    EXPECT_THROW(checkRectangle(r, 109, 70), ConversionFailure);
    EXPECT_THROW(checkRectangle(r, 110, 69), ConversionFailure);
    EXPECT_EQ(imageRectangle({{"width", 1}}).width, 1); // images allow a one-pixel rectangle
    // Zero height is below the minimum that the one-pixel width above meets.
    EXPECT_THROW(imageRectangle({{"height", 0}}), ConversionFailure);
}

TEST(ImageInvocations, CompressKeepsJpegOtherwisePng)
{
    // compress keeps JPEG input as .jpg, folding .JPEG into .jpg, and gives .png for other input;
    // crop gives .png even for JPEG input.
    EXPECT_EQ(imageToolOutputName("compress", "/in/photo.JPEG"), "result-compressed.jpg");
    EXPECT_EQ(imageToolOutputName("compress", "/in/photo.jpg"), "result-compressed.jpg");
    EXPECT_EQ(imageToolOutputName("compress", "/in/shot.png"), "result-compressed.png");
    EXPECT_EQ(imageToolOutputName("crop", "/in/photo.jpg"), "result-cropped.png");
}

} // namespace
} // namespace sorvane::universal
