/*
 * Tests the palette's action registry and the models it reads. For a given selection, it checks
 * which native actions the wheel offers. It also checks how labels, the universal action, search
 * and catalog filtering are derived, and how SelectedFile and FileCapability parse the host's maps
 * and reject bad ones. Selections are built from fixture maps through SelectedFile::fromMap, so
 * every wheel row also runs the parser. The parameterized suites name each row through PrintTo and
 * test::RowName.
 */
#include "app/models/file_capability.h"
#include "app/models/model_type_error.h"
#include "app/models/selected_file.h"
#include "app/registry/action_registry.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::Value;
using test::fileMap;
using test::imageMap;
using test::pdfMap;

// Parses each map in order; a malformed map throws ModelTypeError and fails the row.
std::vector<SelectedFile> files(const List& maps)
{
    std::vector<SelectedFile> out;
    for (const auto& map : maps)
        out.push_back(SelectedFile::fromMap(map));
    return out;
}

// Builds a selection of identical files. For example, 101 copies of one PDF test the limit just
// past 100 files.
List repeat(const Map& map, int count)
{
    return List(static_cast<std::size_t>(count), Value(map));
}

// Maps the offered actions to their labels, which keeps the rows readable. An unknown id would
// show as itself.
std::vector<std::string> wheelLabels(const std::vector<SelectedFile>& selection, bool hasTools)
{
    std::vector<std::string> out;
    for (const auto& action : registry::wheelActions(selection, hasTools))
        out.push_back(registry::wheelLabel(action.id));
    return out;
}

// One selection, whether the host offers tools, and the exact labels expected in order.
struct WheelCase {
    const char* name;
    List selection;
    bool hasTools;
    std::vector<std::string> labels;

    // Names a failing row by its name instead of a dump of its maps.
    friend void PrintTo(const WheelCase& row, std::ostream* out) { *out << row.name; }
};

class WheelTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelTest, OffersTheActionsThatFitTheSelection)
{
    const auto& c = GetParam();
    EXPECT_EQ(wheelLabels(files(c.selection), c.hasTools), c.labels);
}

// The two menu labels. Convert appears in every row, and Tools appears in exactly the rows where
// hasTools is true.
const std::string convert = "Convert Shift";
const std::string tools = "Tools Ctrl";

// The rows mark the limits. One PDF gets Split PDF and Edit pages, and two or up to 100 PDFs get
// Merge PDFs instead. 101 PDFs, mixed kinds and a video get only the menus, as does an image whose
// detail gives no dimensions.
INSTANTIATE_TEST_SUITE_P(
    Selections, WheelTest,
    ::testing::Values(
        WheelCase{"OnePdf",
                  {pdfMap("Relat\xC3\xB3rio.final.pdf")},
                  true,
                  {convert, tools, "Export PNG", "Export JPEG", "Split PDF", "Rotate", "Edit pages", "Extract text",
                   "Recognize text"}},
        WheelCase{"TwoPdfs",
                  {pdfMap("a.pdf"), pdfMap("b.pdf")},
                  false,
                  {convert, "Export PNG", "Export JPEG", "Merge PDFs", "Rotate", "Extract text", "Recognize text"}},
        WheelCase{"HundredPdfs",
                  repeat(pdfMap("a.pdf"), 100),
                  false,
                  {convert, "Export PNG", "Export JPEG", "Merge PDFs", "Rotate", "Extract text", "Recognize text"}},
        WheelCase{"HundredAndOnePdfs", repeat(pdfMap("a.pdf"), 101), true, {convert, tools}},
        WheelCase{"OneImage", {imageMap("photo.png")}, false, {convert, "PNG", "JPEG", "Create PDF", "Resize"}},
        WheelCase{"HundredImages",
                  repeat(imageMap("photo.png"), 100),
                  true,
                  {convert, tools, "PNG", "JPEG", "Create PDF", "Resize"}},
        WheelCase{"PdfAndImage", {pdfMap("a.pdf"), imageMap("b.png")}, true, {convert, tools}},
        WheelCase{"ImageWithoutDimensions",
                  {imageMap("a.png"), fileMap("b.heic", "image", "HEIC image")},
                  false,
                  {convert}},
        WheelCase{"Video", {fileMap("clip.mov", "video", "00:12 \xC2\xB7 1920 \xC3\x97 1080")}, true, {convert, tools}},
        WheelCase{"Nothing", {}, false, {convert}}),
    test::RowName());

TEST(ActionRegistry, HoldsTwelveNativeActionsWithTheirLimits)
{
    auto actions = registry::nativeActions();
    // Twelve actions, from pdf_png first to resize last.
    ASSERT_EQ(actions.size(), 12u);
    EXPECT_EQ(actions.front().id, "pdf_png");
    EXPECT_EQ(actions.back().id, "resize");
    const ConversionAction* merge = registry::findNativeAction("merge_pdf");
    ASSERT_NE(merge, nullptr);
    // Merging needs two files and combines them into one result.
    EXPECT_EQ(merge->minFiles, 2);
    EXPECT_TRUE(merge->combinesSelection);
    EXPECT_TRUE(registry::findNativeAction("images_pdf")->combinesSelection);
    EXPECT_EQ(registry::findNativeAction("split_pdf")->maxFiles, 1);
    // The convert menu is not a native action, although it has its own entry with the title
    // checked below.
    EXPECT_EQ(registry::findNativeAction("convert_menu"), nullptr);
    EXPECT_EQ(registry::convertMenu().title, convert);
    EXPECT_EQ(registry::toolsMenu().subtitle, "Work with this file");
}

TEST(ActionRegistry, WheelLabelOfAnUnknownIdIsTheId)
{
    // A known id gives its short label, while an id without one, universal included, comes back
    // unchanged.
    EXPECT_EQ(registry::wheelLabel("image_png"), "PNG");
    EXPECT_EQ(registry::wheelLabel("universal"), "universal");
    EXPECT_EQ(registry::wheelLabel("no_such_action"), "no_such_action");
}

TEST(ActionRegistry, UniversalActionComesFromTheCapability)
{
    // A capability with combined set to true; its title becomes the action's title.
    auto withExtension = FileCapability::fromMap(test::capabilityMap("tool.join", "Join", {{"combined", true}}));
    auto action = registry::universalAction(withExtension);
    EXPECT_EQ(action.id, "universal");
    EXPECT_EQ(action.title, "Join");
    EXPECT_EQ(action.subtitle, "Audio only");
    EXPECT_EQ(action.outputExtension, "mp3");
    // Combined sets combinesSelection, and the action takes up to 100 files.
    EXPECT_TRUE(action.combinesSelection);
    EXPECT_EQ(action.maxFiles, 100);

    auto withoutExtension = FileCapability::fromMap(test::capabilityMap("tool.meta", "Metadata", {{"extension", ""}}));
    // An empty extension reads as "new file".
    EXPECT_EQ(registry::universalAction(withoutExtension).outputExtension, "new file");
}

TEST(ActionRegistry, SearchMatchesTitleAndSubtitleOfSupportedActions)
{
    auto onePdf = files({pdfMap("a.pdf")});
    auto ids = [](const std::vector<ConversionAction>& actions) {
        std::vector<std::string> out;
        for (const auto& a : actions)
            out.push_back(a.id);
        return out;
    };
    // An empty query returns all 7 actions for one PDF: the same 7 the OnePdf wheel row shows
    // besides its menus.
    EXPECT_EQ(ids(registry::searchActions(onePdf, "")).size(), 7u);
    // Matching ignores case in the query.
    EXPECT_EQ(ids(registry::searchActions(onePdf, "JPEG")), (std::vector<std::string>{"pdf_jpeg"}));
    // "export to png every page" matches across the joining space; image actions never match a PDF.
    EXPECT_EQ(ids(registry::searchActions(onePdf, "png every")), (std::vector<std::string>{"pdf_png"}));
    EXPECT_TRUE(registry::searchActions(onePdf, "lossless").empty());
}

TEST(ActionRegistry, CatalogFilterReadsTitleExtensionAndSummary)
{
    std::vector<FileCapability> capabilities{
        FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3")),
        FileCapability::fromMap(
            test::capabilityMap("convert.gz", "Gzip archive", {{"extension", "tar.gz"}, {"summary", "Compressed"}})),
    };
    auto titles = [](const std::vector<FileCapability>& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c.title);
        return out;
    };
    // An empty filter keeps every capability.
    EXPECT_EQ(titles(registry::filterCatalog(capabilities, "")).size(), 2u);
    // The extension matches without regard to case.
    EXPECT_EQ(titles(registry::filterCatalog(capabilities, "TAR.GZ")), (std::vector<std::string>{"Gzip archive"}));
    // "mp3 audio" finds the MP3 capability, so a query can match across its fields.
    EXPECT_EQ(titles(registry::filterCatalog(capabilities, "mp3 audio")), (std::vector<std::string>{"MP3"}));
    EXPECT_TRUE(registry::filterCatalog(capabilities, "video").empty());
}

// A detail text and the page count expected from it.
struct PageCountCase {
    const char* name;
    const char* detail;
    int pages;

    friend void PrintTo(const PageCountCase& row, std::ostream* out) { *out << row.name; }
};

class PageCountTest : public ::testing::TestWithParam<PageCountCase> {};

TEST_P(PageCountTest, ReadsTheFirstWordOfTheDetail)
{
    auto file = SelectedFile::fromMap(fileMap("a.pdf", "pdf", GetParam().detail));
    // The count comes from the detail alone.
    EXPECT_EQ(file.pageCount(), GetParam().pages);
}

// Only a number followed by a space or standing alone counts, with an optional plus sign. Text
// glued to the number, a leading space, a minus sign or a number too large all give 0.
INSTANTIATE_TEST_SUITE_P(
    Details, PageCountTest,
    ::testing::Values(PageCountCase{"Pages", "12 pages \xC2\xB7 1.2 MB", 12}, PageCountCase{"OnlyNumber", "1", 1},
                      PageCountCase{"PlusSign", "+3 pages", 3}, PageCountCase{"Words", "Locked PDF", 0},
                      PageCountCase{"Empty", "", 0}, PageCountCase{"NumberGlued", "12pages", 0},
                      PageCountCase{"LeadingSpace", " 12 pages", 0}, PageCountCase{"Negative", "-2 pages", 0},
                      PageCountCase{"Overflow", "99999999999 pages", 0}),
    test::RowName());

TEST(SelectedFile, EveryKeyIsRequiredText)
{
    auto good = pdfMap("a.pdf");
    EXPECT_EQ(SelectedFile::fromMap(good).name, "a.pdf");
    // Each of the four keys is required and must be text. Removing it, or setting it to the
    // integer 7, throws.
    for (const char* key : {"path", "name", "kind", "detail"}) {
        Map missing = good;
        missing.erase(key);
        EXPECT_THROW(SelectedFile::fromMap(missing), ModelTypeError) << key;
        Map wrongKind = good;
        wrongKind[key] = 7;
        EXPECT_THROW(SelectedFile::fromMap(wrongKind), ModelTypeError) << key;
    }
    // A value that is not a map throws too.
    EXPECT_THROW(SelectedFile::fromMap(Value("a.pdf")), ModelTypeError);
}

TEST(FileCapability, FlagsAreTrueOnlyForBooleanTrue)
{
    // The string "true" does not count as true.
    auto textTrue = FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3", {{"available", "true"}}));
    EXPECT_FALSE(textTrue.available);
    // Nor does the number 1.
    auto numberTrue = FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3", {{"combined", 1}}));
    EXPECT_FALSE(numberTrue.combined);
    // Without overrides, the fixture's capability is available.
    EXPECT_TRUE(FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3")).available);
}

TEST(FileCapability, OptionalFieldsDefaultAndRequiredOnesThrow)
{
    // An extension set to null reads as an empty string. A missing native action is empty, a
    // missing availability flag is false, and missing fields give an empty list.
    auto minimal = FileCapability::fromMap(Map{{"id", "tool.split"}, {"title", "Split"}, {"extension", Value()}});
    EXPECT_EQ(minimal.extension, "");
    EXPECT_EQ(minimal.nativeAction, "");
    EXPECT_FALSE(minimal.available);
    EXPECT_TRUE(minimal.fields.empty());

    Map field{{"key", "bitrate"}, {"label", "Bitrate (kbps)"}, {"default", 192}, {"type", "number"}};
    auto withFields = FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3", {{"fields", List{field}}}));
    ASSERT_EQ(withFields.fields.size(), 1u);
    // Each field is kept as the map it came in as.
    EXPECT_EQ(withFields.fields[0], field);

    // A map without a title throws.
    EXPECT_THROW(FileCapability::fromMap(Map{{"id", "tool.split"}}), ModelTypeError);
    // A summary that is not text throws, and so does a field that is not a map.
    EXPECT_THROW(FileCapability::fromMap(test::capabilityMap("x", "X", {{"summary", 3}})), ModelTypeError);
    EXPECT_THROW(FileCapability::fromMap(test::capabilityMap("x", "X", {{"fields", List{Value("bitrate")}}})),
                 ModelTypeError);
}

} // namespace
} // namespace sorvane::app
