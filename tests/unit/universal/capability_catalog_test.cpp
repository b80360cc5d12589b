/*
 * Checks what CapabilityCatalog offers for a selection of FileInfo rows: formats(files) gives
 * conversions, tools(files) gives tools, and both return FileCapability values whose json() maps
 * are what most checks compare. Whether an offer is available depends on two things. The first is
 * the local tools LocalToolchain finds, which OnlyTools narrows to symlinks in a temporary folder.
 * The second is the iWork applications present in the folder set by ApplicationsFolderOverride.
 * The parameterized CatalogRequirement rows pin the requirement text for each kind and installed
 * tool set. The remaining tests pin id order, field maps and the stored type of their defaults,
 * warnings, native actions, the combined flag and empty offers.
 */
#include "core/tools/local_toolchain.h"
#include "core/universal/capability_catalog.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using channel::List;
using channel::Map;
using channel::Value;

using test::TempFolder;

// Tool search limited to a folder holding links to the real tools named here; every other tool
// is missing. A tool named here that is not installed fails the test.
class OnlyTools {
public:
    // Each real path is looked up before override_ exists, so LocalToolchain::find still searches
    // the machine's own locations; only after every link is made does the search become limited to
    // folder_.
    explicit OnlyTools(const std::vector<std::string>& installed)
    {
        for (const auto& tool : installed) {
            const auto real = LocalToolchain::find(tool);
            if (!real)
                throw std::runtime_error(tool + " is not installed; run scripts/install-deps");
            // The link keeps the tool's own name inside the folder; naming the same tool twice
            // makes create_symlink throw because the link already exists.
            fs::create_symlink(*real, folder_.path() / tool);
        }
        override_.emplace(std::vector<fs::path>{folder_.path()});
    }

private:
    TempFolder folder_;
    // Declared after folder_, so it is destroyed first: the tool search is restored before the
    // temporary folder and its links are removed.
    std::optional<ToolSearchOverride> override_;
};

// Builds a FileInfo from a path and a kind, leaving its third member an empty string; only the
// path and kind vary across these tests.
FileInfo file(const std::string& path, const std::string& kind)
{
    return FileInfo{path, kind, ""};
}

// Keeps the catalog's order, so index-based checks such as formats[0] or formats[8] refer to
// positions in the catalog's own list.
std::vector<Map> wire(const std::vector<FileCapability>& capabilities)
{
    std::vector<Map> maps;
    for (const auto& capability : capabilities)
        maps.push_back(capability.json());
    return maps;
}

// Reduces an offer to its ids in order, so a whole list and its ordering can be compared with one
// EXPECT_EQ.
std::vector<std::string> ids(const std::vector<FileCapability>& capabilities)
{
    std::vector<std::string> result;
    for (const auto& capability : capabilities)
        result.push_back(capability.id);
    return result;
}

// Linear search returning the first map whose "id" equals the given id, or nullptr when none does;
// callers ASSERT_NE before dereferencing. The pointer points into maps and stays valid only while
// that vector is unchanged.
const Map* find(const std::vector<Map>& maps, const std::string& id)
{
    for (const auto& map : maps) {
        if (map.at("id") == Value(id))
            return &map;
    }
    return nullptr;
}

Map fieldMap(const char* key, const char* label, Value defaultValue, const char* type)
{
    return Map{{"key", key}, {"label", label}, {"default", std::move(defaultValue)}, {"type", type}};
}

TEST(CapabilityCatalog, PngOffersImageTargetsWithQualityAsDouble)
{
    // The name has a non-ASCII character and an inner dot, yet the offer is still the image list,
    // including png itself.
    const auto formats = wire(CapabilityCatalog::formats({file("/p/Relatório.final.png", "image")}));
    const std::vector<std::string> expected{"convert.jpg",  "convert.png",  "convert.webp",
                                            "convert.heic", "convert.tiff", "convert.avif",
                                            "convert.bmp",  "convert.pdf",  "convert.docx"};
    ASSERT_EQ(formats.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Map& format = formats[i];
        EXPECT_EQ(format.at("id"), Value(expected[i]));
        const List& fields = format.at("fields").asList();
        ASSERT_EQ(fields.size(), 1u) << expected[i];
        // The label, including its en dash, must match exactly. The check that follows also pins
        // that the default is stored as a double.
        EXPECT_EQ(fields[0], Value(fieldMap("quality", "Quality (0.1–1)", 0.9, "number")));
        EXPECT_TRUE(fields[0]["default"].isDouble());
        // On the wire a missing native action is the empty string;
        // SinglePdfToolsNameTheirNativeActions shows the FileCapability itself holds std::nullopt.
        EXPECT_EQ(format.at("nativeAction"), Value(""));
        EXPECT_EQ(format.at("combined"), Value(false));
    }
    // Positions follow the expected list above: index 0 is convert.jpg, index 2 convert.webp and
    // index 8 convert.docx, the OCR-based text export.
    const Map& jpg = formats[0];
    EXPECT_EQ(jpg.at("title"), Value("JPEG"));
    EXPECT_EQ(jpg.at("summary"), Value("Image → JPG · offline"));
    EXPECT_EQ(jpg.at("warning"), Value("Transparent areas are filled with white. Lossy formats can change quality."));
    EXPECT_EQ(formats[2].at("title"), Value("WEBP"));
    EXPECT_EQ(formats[8].at("warning"),
              Value("Tesseract OCR exports recognized text. The image layout is not reconstructed."));
}

// One requirement case: the tools to expose, the selected files, the capability id to look for and
// the exact requirement text expected.
struct RequirementRow {
    const char* name;
    std::vector<std::string> installed;
    std::vector<FileInfo> files;
    std::string capability;
    // When empty, the capability must also report available as true.
    std::string requirement; // empty: available

    // Prints only the row name, so gtest shows the case name rather than a byte dump of the
    // struct.
    friend void PrintTo(const RequirementRow& row, std::ostream* out) { *out << row.name; }
};

class CatalogRequirement : public testing::TestWithParam<RequirementRow> {};

// Formats and tools are merged because the id may be in either list; their "convert." and "tool."
// prefixes keep the two lists from sharing an id.
TEST_P(CatalogRequirement, MatchesTheInstalledTools)
{
    const RequirementRow& row = GetParam();
    // The empty folder must stay alive as long as the override that points at it, so both are
    // locals that outlive the catalog calls.
    TempFolder applications; // no iWork application is installed
    ApplicationsFolderOverride noApplications(applications.path());
    OnlyTools tools(row.installed);
    auto offer = wire(CapabilityCatalog::formats(row.files));
    for (const auto& tool : wire(CapabilityCatalog::tools(row.files)))
        offer.push_back(tool);
    const Map* capability = find(offer, row.capability);
    ASSERT_NE(capability, nullptr) << row.capability;
    // available is derived from the requirement: true exactly when the expected text is empty, so
    // both entries are checked together.
    EXPECT_EQ(capability->at("available"), Value(row.requirement.empty()));
    EXPECT_EQ(capability->at("requirement"), Value(row.requirement));
}

// Shared by the rows and ToolAvailabilityIsProbedOnEveryCall. Unlike most conversion requirements
// in the rows, it has no "Install it and reselect the file." suffix.
const std::string magickText = "Requires local ImageMagick (magick).";

// The rows show that a missing iWork application decides the requirement even when pandoc and
// soffice are installed. They show that tool requirements (tool.trim, tool.compress) end at the
// tool's name. They also show that docx to pdf needs soffice but not pandoc, and that csv to xlsx,
// txt to pdf and pdf to xlsx need nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogRequirement,
    testing::Values(
        RequirementRow{"PngWithoutMagick", {}, {file("/p/a.png", "image")}, "convert.webp", magickText},
        RequirementRow{"PngWithMagick", {"magick"}, {file("/p/a.png", "image")}, "convert.webp", ""},
        RequirementRow{"ImageDocxWithoutPandoc",
                       {"magick"},
                       {file("/p/a.png", "image")},
                       "convert.docx",
                       "Requires local pandoc. Install it and reselect the file."},
        RequirementRow{"ImageToolWithoutMagick", {}, {file("/p/a.png", "image")}, "tool.crop", magickText},
        RequirementRow{"ImageMetadataNeedsNothing", {}, {file("/p/a.png", "image")}, "tool.metadata", ""},
        RequirementRow{"CsvToXlsxNeedsNothing", {}, {file("/p/a.csv", "spreadsheet")}, "convert.xlsx", ""},
        RequirementRow{"CsvToPdfNeedsSoffice",
                       {},
                       {file("/p/a.csv", "spreadsheet")},
                       "convert.pdf",
                       "Requires local soffice. Install it and reselect the file."},
        RequirementRow{"CsvToPdfWithSoffice", {"soffice"}, {file("/p/a.csv", "spreadsheet")}, "convert.pdf", ""},
        RequirementRow{"KeynoteWithoutApplication",
                       {"soffice"},
                       {file("/p/Talk.key", "presentation")},
                       "convert.pdf",
                       "Requires Apple Keynote, which is not installed."},
        RequirementRow{"PagesWithoutApplication",
                       {"pandoc", "soffice"},
                       {file("/p/Report.pages", "document")},
                       "convert.docx",
                       "Requires Apple Pages, which is not installed."},
        RequirementRow{"NumbersWithoutApplication",
                       {"soffice"},
                       {file("/p/Budget.numbers", "spreadsheet")},
                       "convert.csv",
                       "Requires Apple Numbers, which is not installed."},
        RequirementRow{"ArchiveGzWithout7zz",
                       {},
                       {file("/p/a.tar.gz", "archive")},
                       "convert.gz",
                       "Requires local 7zz. Install it and reselect the file."},
        RequirementRow{"VideoFormatWithoutFfmpeg",
                       {},
                       {file("/p/a.mp4", "video")},
                       "convert.gif",
                       "Requires local ffmpeg. Install it and reselect the file."},
        RequirementRow{"VideoToolWithoutFfmpeg",
                       {},
                       {file("/p/a.mp4", "video")},
                       "tool.trim",
                       "Requires local ffmpeg."},
        RequirementRow{"PdfCompressWithoutQpdf",
                       {},
                       {file("/p/a.pdf", "pdf")},
                       "tool.compress",
                       "Requires local qpdf."},
        RequirementRow{"PdfToDocxWithoutPandoc",
                       {},
                       {file("/p/a.pdf", "pdf")},
                       "convert.docx",
                       "Requires local pandoc. Install it and reselect the file."},
        RequirementRow{"PdfToXlsxNeedsNothing", {}, {file("/p/a.pdf", "pdf")}, "convert.xlsx", ""},
        RequirementRow{"DocxToPdfNeedsSofficeOnly", {"soffice"}, {file("/p/a.docx", "document")}, "convert.pdf", ""},
        RequirementRow{"DocxToPdfWithoutSoffice",
                       {"pandoc"},
                       {file("/p/a.docx", "document")},
                       "convert.pdf",
                       "Requires local soffice. Install it and reselect the file."},
        RequirementRow{"HtmlToTxtNeedsPandoc",
                       {},
                       {file("/p/a.htm", "document")},
                       "convert.txt",
                       "Requires local pandoc. Install it and reselect the file."},
        RequirementRow{"TxtToPdfNeedsNothing", {}, {file("/p/notes.txt", "document")}, "convert.pdf", ""},
        RequirementRow{"TxtToDocxNeedsPandoc",
                       {},
                       {file("/p/notes.txt", "document")},
                       "convert.docx",
                       "Requires local pandoc. Install it and reselect the file."},
        RequirementRow{"SubtitleNeedsNothing", {}, {file("/p/a.srt", "subtitle")}, "convert.vtt", ""},
        // The first file whose conversion cannot run decides the requirement.
        RequirementRow{"SecondFileDecides",
                       {},
                       {file("/p/a.txt", "document"), file("/p/b.docx", "document")},
                       "convert.md",
                       "Requires local pandoc. Install it and reselect the file."}),
    test::RowName());

TEST(CapabilityCatalog, KeynoteIsAvailableWhenItsApplicationExists)
{
    TempFolder applications;
    // An empty Keynote.app directory inside the overridden folder is all it takes for Keynote to
    // count as installed here.
    fs::create_directory(applications.path() / "Keynote.app");
    ApplicationsFolderOverride folder(applications.path());
    const auto formats = CapabilityCatalog::formats({file("/p/Talk.key", "presentation")});
    // A Keynote file is offered exactly pdf, jpg and png, in that order; the tool search is not
    // narrowed in this test.
    ASSERT_EQ(ids(formats), (std::vector<std::string>{"convert.pdf", "convert.jpg", "convert.png"}));
    for (const auto& format : formats)
        EXPECT_FALSE(format.requirement.has_value()) << format.id;
}

// The inner block ends before magick is built, so the first override is lifted and replaced. The
// same query then changes its answer, which shows the result is computed again rather than kept
// from the first call.
TEST(CapabilityCatalog, ToolAvailabilityIsProbedOnEveryCall)
{
    {
        OnlyTools none({});
        EXPECT_EQ(CapabilityCatalog::requirement("image", "png", "jpg"), magickText);
    }
    OnlyTools magick({"magick"});
    // requirement takes the kind, the source extension and the target extension; std::nullopt
    // means the conversion can run.
    EXPECT_EQ(CapabilityCatalog::requirement("image", "png", "jpg"), std::nullopt);
}

// A mixed pdf and docx selection gets only the targets both kinds share, in the order the pdf
// offer lists them. Tools are offered only to a selection of one kind, so here they are empty.
TEST(CapabilityCatalog, MixedPdfAndDocumentOfferCommonTargetsInPdfOrderAndNoTools)
{
    const std::vector<FileInfo> files{file("/p/a.pdf", "pdf"), file("/p/b.docx", "document")};
    EXPECT_EQ(ids(CapabilityCatalog::formats(files)),
              (std::vector<std::string>{"convert.docx", "convert.jpg", "convert.png", "convert.epub", "convert.txt",
                                        "convert.md"}));
    EXPECT_TRUE(CapabilityCatalog::tools(files).empty());
}

TEST(CapabilityCatalog, PdfFormatsCarryWarningsAndOcrField)
{
    const auto formats = wire(CapabilityCatalog::formats({file("/p/a.pdf", "pdf")}));
    // Built once because docx and xlsx carry the same OCR field, a bool defaulting to true; pptx
    // and jpg carry no fields.
    const Map ocr = fieldMap("ocr", "OCR scanned pages", true, "bool");
    const Map* docx = find(formats, "convert.docx");
    ASSERT_NE(docx, nullptr);
    EXPECT_EQ(docx->at("title"), Value("Word"));
    EXPECT_EQ(docx->at("summary"), Value("Pdf → DOCX · offline"));
    EXPECT_EQ(docx->at("warning"), Value("Text reconstruction: columns, tables and original layout may change. "
                                         "Scanned pages use local OCR; review the result."));
    EXPECT_EQ(docx->at("fields"), Value(List{ocr}));
    const Map* pptx = find(formats, "convert.pptx");
    ASSERT_NE(pptx, nullptr);
    EXPECT_EQ(pptx->at("warning"), Value("One rasterized PDF page per slide. Appearance is retained as an image; "
                                         "slide text is not editable."));
    EXPECT_EQ(pptx->at("fields"), Value(List{}));
    const Map* xlsx = find(formats, "convert.xlsx");
    ASSERT_NE(xlsx, nullptr);
    EXPECT_EQ(xlsx->at("warning"), Value("Experimental table extraction only. Requires consistently delimited rows; "
                                         "arbitrary PDF layouts are not spreadsheets."));
    EXPECT_EQ(xlsx->at("fields"), Value(List{ocr}));
    const Map* jpg = find(formats, "convert.jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->at("fields"), Value(List{}));
}

TEST(CapabilityCatalog, OfficeSourcesCarryTheTrimmedOfficeEngineWarning)
{
    // The upper-case .NUMBERS extension is still recognized; its last format is pdf, carrying only
    // the office-engine warning.
    const auto numbers = CapabilityCatalog::formats({file("/p/Budget.NUMBERS", "spreadsheet")});
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back().id, "convert.pdf");
    EXPECT_EQ(numbers.back().warning,
              "Export fidelity depends on the local office engine. Review fonts, formulas and page layout.");
    const auto slides = CapabilityCatalog::formats({file("/p/deck.pptx", "presentation")});
    // A pptx gets three formats. The jpg one joins the image warning and the office-engine warning
    // with a single space.
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_EQ(slides[1].id, "convert.jpg");
    EXPECT_EQ(slides[1].warning, "Transparent areas are filled with white. Lossy formats can change quality. Export "
                                 "fidelity depends on the local office engine. Review fonts, formulas and page "
                                 "layout.");
}

TEST(CapabilityCatalog, ArchiveGzIsTarGz)
{
    // The id and title say gz, but the extension written is tar.gz, so the output stays a tarball.
    const auto formats = wire(CapabilityCatalog::formats({file("/p/a.tar.gz", "archive")}));
    const Map* gz = find(formats, "convert.gz");
    ASSERT_NE(gz, nullptr);
    EXPECT_EQ(gz->at("extension"), Value("tar.gz"));
    EXPECT_EQ(gz->at("title"), Value("GZIP"));
    EXPECT_EQ(gz->at("summary"), Value("Archive → GZ · offline"));
}

// No local tool is exposed, yet merge is available with an empty requirement, so merging needs
// none. It also shows the full ten-key wire map of a capability.
TEST(CapabilityCatalog, TwoPdfsOfferOnlyMerge)
{
    OnlyTools none({});
    const auto tools = wire(CapabilityCatalog::tools({file("/p/a.pdf", "pdf"), file("/p/b.pdf", "pdf")}));
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0], (Map{{"id", "tool.merge"},
                             {"title", "Merge PDFs"},
                             {"extension", "pdf"},
                             {"summary", "Pdf · local operation"},
                             {"available", true},
                             {"requirement", ""},
                             {"warning", ""},
                             {"combined", false},
                             {"nativeAction", "merge_pdf"},
                             {"fields", List{}}}));
}

// One pdf gets five tools in this order. Compress has no native action and, per the
// PdfCompressWithoutQpdf row, needs local qpdf; split, organize and rotate each name one.
TEST(CapabilityCatalog, SinglePdfToolsNameTheirNativeActions)
{
    const auto tools = CapabilityCatalog::tools({file("/p/a.pdf", "pdf")});
    ASSERT_EQ(ids(tools), (std::vector<std::string>{"tool.compress", "tool.metadata", "tool.split", "tool.organize",
                                                    "tool.rotate"}));
    EXPECT_EQ(tools[0].nativeAction, std::nullopt);
    // Image compression carries a quality field; pdf compression carries none.
    EXPECT_TRUE(tools[0].fields.empty()); // no quality field for PDF compression
    EXPECT_EQ(tools[0].warning, "Compression can change quality. Some already optimized files may not get smaller.");
    EXPECT_EQ(tools[1].ext, "json");
    EXPECT_EQ(tools[2].nativeAction, "split_pdf");
    EXPECT_TRUE(tools[2].fields.empty());
    EXPECT_EQ(tools[3].title, "Organize pages");
    EXPECT_EQ(tools[3].nativeAction, "edit_pdf");
    EXPECT_EQ(tools[4].nativeAction, "rotate_pdf");
}

TEST(CapabilityCatalog, VideoToolsHaveTheirFieldsWithIntegerAndDoubleDefaults)
{
    // One video gets nine tools; the split default 30 must stay an int, while the speed and
    // quality defaults are doubles.
    const auto tools = wire(CapabilityCatalog::tools({file("/p/clip.mov", "video")}));
    ASSERT_EQ(tools.size(), 9u);
    const Map* split = find(tools, "tool.split");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->at("fields"), Value(List{fieldMap("seconds", "Segment length (seconds)", 30, "number")}));
    EXPECT_TRUE(split->at("fields").asList()[0]["default"].isInt());
    EXPECT_EQ(split->at("nativeAction"), Value(""));
    EXPECT_EQ(split->at("extension"), Value("mp4"));
    const Map* speed = find(tools, "tool.speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->at("fields"), Value(List{fieldMap("speed", "Playback speed (0.25–4)", 1.5, "number")}));
    const Map* compress = find(tools, "tool.compress");
    ASSERT_NE(compress, nullptr);
    EXPECT_EQ(compress->at("fields"), Value(List{fieldMap("quality", "Quality (0.1–1)", 0.75, "number")}));
    const Map* redact = find(tools, "tool.redact");
    ASSERT_NE(redact, nullptr);
    EXPECT_EQ(redact->at("fields"),
              Value(List{fieldMap("x", "Left (pixels)", 0, "number"), fieldMap("y", "Top (pixels)", 0, "number"),
                         fieldMap("width", "Width (pixels)", 100, "number"),
                         fieldMap("height", "Height (pixels)", 100, "number")}));
    EXPECT_EQ(redact->at("warning"), Value("Permanently replaces pixels in the output. Review the entire result "
                                           "before sharing; metadata may need separate removal."));
    const Map* snapshot = find(tools, "tool.snapshot");
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->at("extension"), Value("png"));
    EXPECT_EQ(snapshot->at("fields"), Value(List{fieldMap("start", "Time (seconds)", 0, "number")}));
}

TEST(CapabilityCatalog, ImageToolsForOneAndSeveralFiles)
{
    // A single image gets seven tools. Annotate mixes text and number fields, and its color
    // default is a #RRGGBB string.
    const auto one = wire(CapabilityCatalog::tools({file("/p/a.png", "image")}));
    ASSERT_EQ(one.size(), 7u);
    const Map* annotate = find(one, "tool.annotate");
    ASSERT_NE(annotate, nullptr);
    EXPECT_EQ(annotate->at("fields"),
              Value(List{fieldMap("color", "Color (#RRGGBB)", "#FFFFFF", "text"),
                         fieldMap("text", "Annotation", "Note", "text"), fieldMap("x", "Left (pixels)", 20, "number"),
                         fieldMap("y", "Top (pixels)", 20, "number")}));
    const Map* edit = find(one, "tool.edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->at("title"), Value("Edit"));
    EXPECT_EQ(edit->at("fields"), Value(List{fieldMap("maxDimension", "Maximum dimension (pixels)", 1600, "number"),
                                             fieldMap("rotation", "Rotation (0, 90, 180, 270)", 0, "number")}));
    const Map* background = find(one, "tool.background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->at("title"), Value("Add background"));

    // Two images get only these five tools, in this order; create_pdf and collage are combined,
    // while crop stays per file even in a multi-file selection.
    const auto several = CapabilityCatalog::tools({file("/p/a.png", "image"), file("/p/b.jpg", "image")});
    ASSERT_EQ(ids(several), (std::vector<std::string>{"tool.compress", "tool.metadata", "tool.crop", "tool.create_pdf",
                                                      "tool.collage"}));
    EXPECT_EQ(several[3].title, "Create PDF");
    EXPECT_EQ(several[3].ext, "pdf");
    EXPECT_TRUE(several[3].combined);
    EXPECT_EQ(several[4].ext, "png");
    EXPECT_TRUE(several[4].combined);
    EXPECT_FALSE(several[2].combined);
}

TEST(CapabilityCatalog, AudioAndJoinTools)
{
    // Channel conversion writes m4a and visualize writes a png, so a tool's extension may differ
    // from its source kind.
    const auto audio = wire(CapabilityCatalog::tools({file("/p/a.mp3", "audio")}));
    const Map* channels = find(audio, "tool.channels");
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->at("fields"), Value(List{fieldMap("channels", "Channels (1 or 2)", 1, "number")}));
    EXPECT_EQ(channels->at("extension"), Value("m4a"));
    const Map* bleep = find(audio, "tool.bleep");
    ASSERT_NE(bleep, nullptr);
    EXPECT_EQ(bleep->at("fields"), Value(List{fieldMap("start", "Start (seconds)", 0, "number"),
                                              fieldMap("end", "End (seconds)", 5, "number")}));
    const Map* visualize = find(audio, "tool.visualize");
    ASSERT_NE(visualize, nullptr);
    EXPECT_EQ(visualize->at("extension"), Value("png"));

    // Two videos get only join, which is combined.
    const auto join = wire(CapabilityCatalog::tools({file("/p/a.mp4", "video"), file("/p/b.mov", "video")}));
    ASSERT_EQ(join.size(), 1u);
    EXPECT_EQ(join[0].at("title"), Value("Join videos"));
    EXPECT_EQ(join[0].at("combined"), Value(true));
    EXPECT_EQ(join[0].at("warning"), Value("Re-encodes clips to consistent dimensions and frame rate, preserving "
                                           "audio. Clips without audio receive a silent track."));
}

// Empty selections, kinds with no tool rows (subtitle, several documents) and an unknown kind each
// give an empty list, not an error.
TEST(CapabilityCatalog, KindsWithoutRowsOfferNothing)
{
    EXPECT_TRUE(CapabilityCatalog::formats({}).empty());
    EXPECT_TRUE(CapabilityCatalog::tools({}).empty());
    EXPECT_TRUE(CapabilityCatalog::tools({file("/p/a.srt", "subtitle")}).empty());
    EXPECT_TRUE(CapabilityCatalog::tools({file("/p/a.docx", "document"), file("/p/b.md", "document")}).empty());
    EXPECT_TRUE(CapabilityCatalog::formats({file("/p/x", "unknown")}).empty());
}

} // namespace
} // namespace sorvane
