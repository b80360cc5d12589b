#include "core/engine/conversion_engine.h"
#include "core/platform/pdf_document.h"
#include "core/universal/media_operations.h"
#include "core/universal/tool_operations.h"
#include "operation_fixtures.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace sorvane::universal {
namespace {

using namespace operations_testing;
using test::TempFolder;

class ImageTools : public testing::Test {
protected:
    TempFolder sources;
    TempFolder workspace;
    CancellationToken token;

    FileInfo picture(const std::string& name, int width, int height, int bands = 3, std::uint8_t value = 255,
                     std::uint8_t alpha = 255)
    {
        return fileOf(test::makeImage(sources / name, width, height, bands, value, alpha), "image");
    }
};

TEST_F(ImageTools, CompressKeepsAJpegAsJpegAndMakesPngOfTheRest)
{
    EXPECT_EQ(tool(picture("photo.JPEG", 64, 48), "compress", workspace.path(), {{"quality", 0.75}}, token),
              std::vector<fs::path>{workspace / "result-compress.jpg"});
    EXPECT_EQ(imageSize(workspace / "result-compress.jpg"), (Size{64, 48}));
    EXPECT_EQ(tool(picture("shot.png", 64, 48), "compress", workspace.path(), {}, token),
              std::vector<fs::path>{workspace / "result-compress.png"});
}

TEST_F(ImageTools, EditTurnsAndBoundsTheImage)
{
    FileInfo wide = picture("wide.png", 200, 100);
    EXPECT_EQ(failureOf([&] {
                  tool(wide, "edit", workspace.path(), {{"rotation", 45}}, token);
              }),
              "Choose a quarter-turn rotation.");
    EXPECT_EQ(toolRuns(workspace.path()), 0);
    auto edited = tool(wide, "edit", workspace.path(), {{"rotation", 90}, {"maxDimension", 50}}, token);
    EXPECT_EQ(imageSize(edited.front()), (Size{25, 50}));
}

TEST_F(ImageTools, AnnotationDrawsLiteralTextAndRefusesFileReferences)
{
    FileInfo blank = picture("blank.png", 400, 120);
    EXPECT_EQ(failureOf([&] {
                  tool(blank, "annotate", workspace.path(), {{"text", "@/etc/hostname"}}, token);
              }),
              "Keep annotations below 2,000 characters and start with literal text.");
    EXPECT_EQ(toolRuns(workspace.path()), 0);
    auto annotated = tool(blank, "annotate", workspace.path(),
                          {{"text", "50% OFF"}, {"color", "#000000"}, {"x", 10}, {"y", 10}}, token);
    EXPECT_EQ(recognize(annotated.front(), token), "50% OFF");
}

TEST_F(ImageTools, RedactFillsTheRectangleInclusively)
{
    auto redacted = tool(picture("white.png", 200, 100), "redact", workspace.path(),
                         {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}}, token);
    const std::vector<int> black{0, 0, 0};
    const std::vector<int> white{255, 255, 255};
    EXPECT_EQ(pixelAt(redacted.front(), 10, 20), black);
    EXPECT_EQ(pixelAt(redacted.front(), 109, 69), black);
    EXPECT_EQ(pixelAt(redacted.front(), 9, 20), white);
    EXPECT_EQ(pixelAt(redacted.front(), 110, 69), white);
    EXPECT_EQ(pixelAt(redacted.front(), 109, 70), white);
}

TEST_F(ImageTools, CropIsCheckedAgainstTheDisplayedSize)
{
    // Stored 300 x 100 with a quarter turn: shown 100 x 300.
    FileInfo turned = fileOf(test::makeOrientedJpeg(sources / "turned.jpg", 300, 100, 6), "image");
    auto cropped = tool(turned, "crop", workspace.path(), {{"width", 100}, {"height", 250}}, token);
    EXPECT_EQ(imageSize(cropped.front()), (Size{100, 250}));
    TempFolder second;
    EXPECT_EQ(failureOf([&] {
                  tool(turned, "crop", second.path(), {{"width", 250}, {"height", 50}}, token);
              }),
              "The rectangle must fit within the oriented image's width and height.");
}

TEST_F(ImageTools, TransparencyBecomesWhiteOnlyWhereTheFormatHasNone)
{
    FileInfo clear = picture("clear.png", 20, 20, 4, 0, 0);
    image(clear.url, workspace / "result.jpg", {}, {}, workspace.path(), token);
    for (int sample : pixelAt(workspace / "result.jpg", 5, 5))
        EXPECT_GE(sample, 250);
    image(clear.url, workspace / "result.png", {}, {}, workspace.path(), token);
    EXPECT_EQ(pixelAt(workspace / "result.png", 5, 5).back(), 0) << "alpha kept";
}

TEST_F(ImageTools, ConvertsToModernFormats)
{
    FileInfo source = picture("picture.png", 64, 48, 3, 90);
    for (const char* extension : {"webp", "avif", "heic"}) {
        fs::path output = workspace / (std::string("result.") + extension);
        image(source.url, output, {}, {}, workspace.path(), token);
        EXPECT_EQ(imageSize(output), (Size{64, 48})) << extension;
    }
}

TEST_F(ImageTools, MetadataReportsPagesOfAPdfAndPropertiesOfAnImage)
{
    FileInfo pdf = fileOf(test::makeNumberedPdf(sources / "three.pdf", 3), "pdf");
    auto report = nlohmann::json::parse(test::readText(tool(pdf, "metadata", workspace.path(), {}, token).front()));
    EXPECT_EQ(report["pages"], 3);
    EXPECT_EQ(report["type"], "pdf");
    EXPECT_EQ(report["bytes"], fs::file_size(pdf.url));

    TempFolder second;
    auto properties = nlohmann::json::parse(
        test::readText(tool(picture("p.png", 33, 22), "metadata", second.path(), {}, token).front()));
    EXPECT_NE(properties["properties"].get<std::string>().find("width = 33"), std::string::npos) << properties.dump();
}

TEST_F(ImageTools, PdfsAreCompressedByQpdfAndRefuseOtherTools)
{
    FileInfo pdf = fileOf(test::makeNumberedPdf(sources / "two.pdf", 2), "pdf");
    auto compressed = tool(pdf, "compress", workspace.path(), {}, token);
    ASSERT_EQ(compressed, std::vector<fs::path>{workspace / "result-compressed.pdf"});
    EXPECT_EQ(PdfDocument::open(compressed.front())->pageCount(), 2);
    EXPECT_EQ(failureOf([&] { tool(pdf, "rotate", workspace.path(), {}, token); }),
              "Use the page editor or a supported tool for this selection.");
    EXPECT_EQ(failureOf([&] { tool(picture("x.png", 8, 8), "sharpen", workspace.path(), {}, token); }),
              "This image tool is unavailable.");
}

TEST_F(ImageTools, CreatePdfMakesOnePagePerImage)
{
    auto pdf =
        combined({picture("a.png", 40, 30), picture("b.jpg", 30, 40)}, "create_pdf", workspace.path(), {}, token);
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(PdfDocument::open(pdf.front())->pageCount(), 2);
}

TEST_F(ImageTools, RecognizeReadsTextAndRefusesABlankImage)
{
    EXPECT_EQ(recognize(makeTextImage(sources / "hello.png", "Hello sorvane"), token), "Hello sorvane");
    EXPECT_EQ(failureOf([&] { recognize(picture("blank.png", 300, 100).url, token); }),
              "No text was recognized. Try a clearer image.");
}

} // namespace
} // namespace sorvane::universal
