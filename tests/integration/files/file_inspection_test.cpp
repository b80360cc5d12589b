/*
 * Tests FileInspector::inspect, which sorts a local file into a kind and a one-line detail, or
 * throws ConversionFailure carrying the text shown to the user. Table rows each build a fixture in
 * a temporary folder and give the expected kind and detail or the failure text; the shared test
 * also checks the reported canonical path and that no file in the folder changed. Further tables
 * cover signature checks through inspectContent and whether mayBeRasterImage sends a file to the
 * image library, using files made by ffmpeg and convert. Standalone tests cover links, relative
 * paths and a file shortened while it is read.
 */
#include "core/base/conversion_failure.h"
#include "core/files/content_inspection.h"
#include "core/files/file_inspector.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <ostream>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What one inspection gave: the file, or the text shown for its failure.
struct Outcome {
    std::optional<FileInfo> info;
    std::string failure;
};

Outcome inspectOutcome(const fs::path& path)
{
    try {
        // Any std::exception is caught, not only ConversionFailure, so errors such as a missing
        // file still give a text that rows can compare through failureDescription.
        return {FileInspector::inspect(path), ""};
    } catch (const std::exception& e) {
        return {std::nullopt, failureDescription(e)};
    }
}

// Names, sizes and modification times of everything in a folder.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(const fs::path& folder)
{
    // Keyed by full path; entries that are not regular files record size 0, so only their times
    // count. Two snapshots are equal only if nothing was added, removed, resized or touched.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
        entries[entry.path().string()] = {size, entry.last_write_time()};
    }
    return entries;
}

// kind and detail are checked only when failure is empty.
struct InspectionRow {
    const char* name;
    // Makes the fixture in the folder and returns the path to inspect.
    std::function<fs::path(const TempFolder&)> make;
    std::string kind;
    std::string detail;
    std::string failure; // empty when inspection succeeds

    friend void PrintTo(const InspectionRow& row, std::ostream* out) { *out << row.name; }
};

class Inspection : public testing::TestWithParam<InspectionRow> {};

TEST_P(Inspection, GivesKindAndDetailOrTheFailureText)
{
    const InspectionRow& row = GetParam();
    TempFolder folder;
    const fs::path path = row.make(folder);
    // Taken after the fixture exists and before inspection, so any difference comes from
    // inspection alone.
    const auto before = snapshot(folder.path());
    const Outcome outcome = inspectOutcome(path);
    if (row.failure.empty()) {
        ASSERT_TRUE(outcome.info) << outcome.failure;
        EXPECT_EQ(outcome.info->kind, row.kind);
        EXPECT_EQ(outcome.info->detail, row.detail);
        // The url must be the canonical path, so links and dot segments are resolved in the
        // result.
        EXPECT_EQ(outcome.info->url, fs::canonical(path));
    } else {
        // The message reads info only when the expectation fails, that is, when info holds a
        // value.
        EXPECT_FALSE(outcome.info) << outcome.info->kind << " " << outcome.info->detail;
        EXPECT_EQ(outcome.failure, row.failure);
    }
    EXPECT_EQ(snapshot(folder.path()), before) << "inspection must change no file";
}

// Exact user-facing failure texts: rows compare them whole, so changes in wording must be made
// here as well.
const std::string pagesText = "PDFs must contain 1–500 pages.";
const std::string imageLimitText = "Images must fit within 16,384 pixels per side and 80 megapixels.";
const std::string sizeText = "Choose a nonempty file smaller than 256 MB.";
const std::string utf8Text = "Choose a UTF-8 text file.";
const std::string mediaText = "This file does not contain a recognized local media stream.";
const std::string unsupportedText =
    "This file type is not supported. Choose a document, image, media file, subtitle or archive.";
const std::string svgText = "Use a self-contained SVG without scripts or external references.";

// The bytes are written as given, so a string_view with an explicit length keeps embedded zero
// bytes.
fs::path file(const TempFolder& folder, const char* name, std::string_view bytes)
{
    return writeFile(folder / name, bytes);
}

// A directory with one file inside: a plain name is refused as a folder, while package extensions
// make the same layout a document, presentation or spreadsheet.
fs::path folderNamed(const TempFolder& folder, const char* name)
{
    fs::create_directory(folder / name);
    writeFile(folder / name / "index.xml", "<document/>");
    return folder / name;
}

// The page range is inclusive: 1 and 500 pages pass and 501 fails. The detail reads "1 pages" for
// a single page.
INSTANTIATE_TEST_SUITE_P(
    Pdf, Inspection,
    testing::Values(
        InspectionRow{"TwelvePages", [](const TempFolder& f) { return makeNumberedPdf(f / "Relatório.final.pdf", 12); },
                      "pdf", "12 pages · PDF", ""},
        InspectionRow{"OnePage", [](const TempFolder& f) { return makeNumberedPdf(f / "one.pdf", 1); }, "pdf",
                      "1 pages · PDF", ""},
        InspectionRow{"FiveHundredPages", [](const TempFolder& f) { return makeNumberedPdf(f / "max.pdf", 500); },
                      "pdf", "500 pages · PDF", ""},
        InspectionRow{"FiveHundredOnePages", [](const TempFolder& f) { return makeNumberedPdf(f / "big.pdf", 501); },
                      "", "", pagesText},
        InspectionRow{"PasswordProtected",
                      [](const TempFolder& f) {
                          // 501 pages too: the lock is reported before the pages are counted.
                          const fs::path plain = makeNumberedPdf(f / "plain.pdf", 501);
                          // Only the locked copy stays in the folder, so the lock is what
                          // inspection meets.
                          const fs::path locked = makeLockedPdf(plain, f / "locked.pdf");
                          fs::remove(plain);
                          return locked;
                      },
                      "", "", "Unlock this password-protected PDF in a PDF editor and save a copy first."},
        InspectionRow{"JpgNamedButPdfInside",
                      [](const TempFolder& f) {
                          // The .jpg name is ignored: the content decides that this is a PDF.
                          makeNumberedPdf(f / "scan.pdf", 3);
                          fs::rename(f / "scan.pdf", f / "photo.jpg");
                          return f / "photo.jpg";
                      },
                      "pdf", "3 pages · PDF", ""},
        InspectionRow{"DamagedPdf", [](const TempFolder& f) { return file(f, "broken.pdf", "%PDF-1.7\ngarbage"); }, "",
                      "", "This PDF is damaged or unreadable."},
        InspectionRow{"PdfCutShort",
                      [](const TempFolder& f) {
                          // Two pages whose page tree comes last: cut before it, as a download
                          // that stopped early leaves it, the pages have nothing that holds them.
                          const auto whole = rawPdfBytes({"<< /Type /Catalog /Pages 4 0 R >>",
                                                          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>",
                                                          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>",
                                                          "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>"},
                                                         "/Root 1 0 R");
                          const std::string text(whole.begin(), whole.end());
                          // Everything from the first "4 0 obj" on is dropped, taking the page
                          // tree and what follows it; if the text were absent, npos would keep the
                          // whole file.
                          return writeFile(f / "cut.pdf", std::string_view(text).substr(0, text.find("4 0 obj")));
                      },
                      "", "", "This PDF is damaged or unreadable."},
        InspectionRow{"NoPagesYetSound",
                      [](const TempFolder& f) {
                          // A well-formed PDF with zero pages still falls outside 1–500.
                          return writeFile(f / "empty.pdf", rawPdfBytes({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                         "<< /Type /Pages /Kids [] /Count 0 >>"},
                                                                        "/Root 1 0 R"));
                      },
                      "", "", pagesText}),
    test::RowName());

// 10000 × 8000 is exactly 80,000,000 pixels and passes; 16384 × 4882 = 79,986,688 passes, while
// one more row, 16384 × 4883 = 80,003,072, fails. A side of 16,385 fails even at one pixel high.
// Foto.JPG is reported as JPEG.
INSTANTIATE_TEST_SUITE_P(
    Images, Inspection,
    testing::Values(
        InspectionRow{"Png", [](const TempFolder& f) { return makeImage(f / "a.tar.png", 640, 480, 1, 0); }, "image",
                      "640 × 480 · PNG", ""},
        InspectionRow{"JpegUsesPreferredExtension",
                      [](const TempFolder& f) { return makeImage(f / "Foto.JPG", 32, 16, 1, 0); }, "image",
                      "32 × 16 · JPEG", ""},
        InspectionRow{"EightyMegapixels",
                      [](const TempFolder& f) { return makeImage(f / "wide.png", 10000, 8000, 1, 0); }, "image",
                      "10000 × 8000 · PNG", ""},
        InspectionRow{"LongestSideAtLimit",
                      [](const TempFolder& f) { return makeImage(f / "long.png", 16384, 4882, 1, 0); }, "image",
                      "16384 × 4882 · PNG", ""},
        InspectionRow{"OverEightyMegapixels",
                      [](const TempFolder& f) { return makeImage(f / "huge.png", 16384, 4883, 1, 0); }, "", "",
                      imageLimitText},
        InspectionRow{"SideOverLimit", [](const TempFolder& f) { return makeImage(f / "strip.png", 16385, 1, 1, 0); },
                      "", "", imageLimitText},
        InspectionRow{"Svg",
                      [](const TempFolder& f) {
                          // The <SVG> root element in capitals still counts as a drawing, so the
                          // element name is matched without regard to case.
                          return file(f, "logo.svg",
                                      "<?xml version=\"1.0\"?>\n<SVG xmlns=\"http://www.w3.org/2000/svg\" "
                                      "width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></SVG>");
                      },
                      "image", "SVG · vector image", ""},
        InspectionRow{"SvgWithLink",
                      [](const TempFolder& f) {
                          // xlink:HREF in capitals is still refused, so attribute names are
                          // matched without regard to case as well.
                          return file(
                              f, "link.svg",
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:HREF=\"x.png\"/></svg>");
                      },
                      "", "", svgText},
        InspectionRow{"SvgWithLinkAfterATabAndALineEnd",
                      [](const TempFolder& f) {
                          // A tab and a line break between the attribute name and '=' must not
                          // hide the reference.
                          return file(f, "[tab] link?.svg",
                                      "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href\t\n"
                                      "= \"/etc/passwd\"/></svg>");
                      },
                      "", "", svgText},
        InspectionRow{"SvgWithLinkPastTheFirstTwoMegabytes",
                      [](const TempFolder& f) {
                          // A comment pads the file so that the link lies beyond the first read.
                          std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--";
                          // 3u << 20 is 3,145,728 spaces, more than the first two megabytes, so
                          // the HREF near the end is found only if the scan goes on past the first
                          // read.
                          text.append(3u << 20, ' ');
                          text += "--><use HREF=\"#a\"/></svg>";
                          return file(f, "padded.svg", text);
                      },
                      "", "", svgText},
        InspectionRow{"SvgThatOnlySaysHref",
                      [](const TempFolder& f) {
                          // href and xlink:href appear only as words in text, not as attributes,
                          // so the drawing is accepted.
                          return file(f, "words.svg", "<svg><text>href and xlink:href are words here</text></svg>");
                      },
                      "image", "SVG · vector image", ""},
        InspectionRow{"SvgWithScript",
                      [](const TempFolder& f) { return file(f, "s.svg", "<svg><script>alert(1)</script></svg>"); }, "",
                      "", svgText},
        InspectionRow{"SvgWithoutSvgElement",
                      [](const TempFolder& f) { return file(f, "plain.svg", "<html>not a drawing</html>"); }, "", "",
                      unsupportedText}),
    test::RowName());

// The size limit, 268,435,456 bytes (256 × 1,048,576), is inclusive; one byte more and an empty
// file give the same size text. A plain folder and a named pipe share the unavailable text.
// Talk.Key shows that package extensions are matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Limits, Inspection,
    testing::Values(
        InspectionRow{"SizeAtLimit",
                      [](const TempFolder& f) { return makeSparseFile(f / "long.mp3", "ID3", 268'435'456); }, "audio",
                      "MP3 · audio", ""},
        InspectionRow{"SizeOverLimit",
                      [](const TempFolder& f) { return makeSparseFile(f / "long.mp3", "ID3", 268'435'457); }, "", "",
                      sizeText},
        InspectionRow{"EmptyFile", [](const TempFolder& f) { return file(f, "empty.txt", ""); }, "", "", sizeText},
        InspectionRow{"OrdinaryFolder", [](const TempFolder& f) { return folderNamed(f, "Photos"); }, "", "",
                      "Folders and unavailable files are not supported."},
        InspectionRow{"Missing", [](const TempFolder& f) { return f / "gone.pdf"; }, "", "",
                      "No such file or directory"},
        InspectionRow{"Fifo",
                      [](const TempFolder& f) {
                          ::mkfifo((f / "pipe.txt").c_str(), 0600);
                          // A named pipe with a .txt name is refused like a folder, not read as
                          // text.
                          return f / "pipe.txt";
                      },
                      "", "", "Folders and unavailable files are not supported."},
        InspectionRow{"PagesPackage", [](const TempFolder& f) { return folderNamed(f, "Report.pages"); }, "document",
                      "PAGES · package", ""},
        InspectionRow{"KeynotePackage", [](const TempFolder& f) { return folderNamed(f, "Talk.Key"); }, "presentation",
                      "KEY · package", ""},
        InspectionRow{"NumbersPackage", [](const TempFolder& f) { return folderNamed(f, "Budget.numbers"); },
                      "spreadsheet", "NUMBERS · package", ""},
        InspectionRow{"RtfdPackage", [](const TempFolder& f) { return folderNamed(f, "Notes.rtfd"); }, "document",
                      "RTFD · package", ""}),
    test::RowName());

INSTANTIATE_TEST_SUITE_P(
    Content, Inspection,
    testing::Values(
        InspectionRow{"Utf8Text", [](const TempFolder& f) { return file(f, "Relatório.final.txt", "Olá, mundo\n"); },
                      "document", "TXT · document", ""},
        InspectionRow{"TextWithZeroByte",
                      [](const TempFolder& f) { return file(f, "zero.txt", std::string_view("ab\0cd", 5)); }, "", "",
                      utf8Text},
        InspectionRow{"Latin1Csv", [](const TempFolder& f) { return file(f, "people.csv", "name\nJos\xe9\n"); }, "", "",
                      utf8Text},
        InspectionRow{"Utf8Csv", [](const TempFolder& f) { return file(f, "people.csv", "name\nJosé\n"); },
                      "spreadsheet", "CSV · spreadsheet", ""},
        InspectionRow{"SrtWithoutCues",
                      [](const TempFolder& f) { return file(f, "a.srt", "1\n00:00:01 00:00:02\nHi\n"); }, "", "",
                      "No valid subtitle cues were found."},
        InspectionRow{"VttWithCues",
                      [](const TempFolder& f) { return file(f, "a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n"); },
                      "subtitle", "VTT · subtitle", ""},
        InspectionRow{"DocxNotZip", [](const TempFolder& f) { return file(f, "letter.docx", "plain words"); }, "", "",
                      "This file is not a valid DOCX container."},
        InspectionRow{"DocxZip",
                      [](const TempFolder& f) { return file(f, "letter.docx", std::string_view("PK\3\4rest", 8)); },
                      "document", "DOCX · document", ""},
        InspectionRow{"Mp3FrameSync",
                      [](const TempFolder& f) { return file(f, "song.mp3", "\xff\xfb\x90\x64 frame data"); }, "audio",
                      "MP3 · audio", ""},
        InspectionRow{"Mp4SevenBytes", [](const TempFolder& f) { return file(f, "clip.mp4", "abcdefg"); }, "", "",
                      mediaText},
        InspectionRow{"Mp4Ftyp",
                      [](const TempFolder& f) {
                          // The explicit length of 12 keeps the leading zero bytes, which a plain
                          // C string would end at.
                          return file(f, "clip.MP4",
                                      std::string_view("\0\0\0\x18"
                                                       "ftypisom",
                                                       12));
                      },
                      "video", "MP4 · video", ""},
        InspectionRow{"TarGz", [](const TempFolder& f) { return file(f, "a.tar.gz", "\x1f\x8b\x08 data"); }, "archive",
                      "GZ · archive", ""},
        InspectionRow{"UnknownExtension", [](const TempFolder& f) { return file(f, "notes.xyz", "hello"); }, "", "",
                      unsupportedText},
        InspectionRow{"NoExtension", [](const TempFolder& f) { return file(f, "README", "hello"); }, "", "",
                      unsupportedText}),
    test::RowName());

TEST(Inspection, SymbolicLinkReportsTheTarget)
{
    TempFolder folder;
    const fs::path target = makeNumberedPdf(folder / "Relatório.final.pdf", 12);
    fs::create_directory(folder / "links");
    fs::create_symlink(target, folder / "links" / "shortcut.pdf");
    // The path passes through links/.. and a symbolic link; url and name come from the target, not
    // from the link.
    const FileInfo info = FileInspector::inspect(folder / "links" / ".." / "links" / "shortcut.pdf");
    EXPECT_EQ(info.url, target);
    EXPECT_EQ(info.json().at("name"), channel::Value("Relatório.final.pdf"));
    EXPECT_EQ(info.kind, "pdf");
    EXPECT_EQ(info.detail, "12 pages · PDF");
}

TEST(Inspection, RelativePathIsNotALocalFile)
{
    try {
        // A relative path gets its own failure text rather than the one for a missing file.
        FileInspector::inspect("relative/file.pdf");
        FAIL() << "a relative path was accepted";
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), "Choose a local file.");
    }
}

struct SignatureRow {
    const char* name;
    const char* fileName;
    std::string bytes;
    std::string detail;  // on success
    std::string failure; // empty when accepted

    friend void PrintTo(const SignatureRow& row, std::ostream* out) { *out << row.name; }
};

class ImageFallback : public testing::TestWithParam<SignatureRow> {};

// WebP, AVIF and BMP are accepted by their signature even where the image library does not read them.
TEST_P(ImageFallback, ChecksTheSignature)
{
    const SignatureRow& row = GetParam();
    TempFolder folder;
    const fs::path path = writeFile(folder / row.fileName, row.bytes);
    try {
        // A row that expects a failure but is accepted fails here, showing the detail it got.
        const FileInfo info = inspectContent(path);
        EXPECT_TRUE(row.failure.empty()) << "accepted: " << info.detail;
        EXPECT_EQ(info.kind, "image");
        EXPECT_EQ(info.detail, row.detail);
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), row.failure);
    }
}

// Each signature must be complete: a WebP header cut short, an AVIF box with another brand and a
// .bmp holding other bytes are refused with a text naming the format. Extensions match without
// case, as in a.BMP.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImageFallback,
    testing::Values(SignatureRow{"Webp", "a.webp", "RIFF\x10\0\0\0WEBPVP8 "s, "WEBP · image", ""},
                    SignatureRow{"WebpTooShort", "a.webp", "RIFF\x10\0\0\0WEB"s, "", "This is not a valid WEBP image."},
                    SignatureRow{"Avif", "Relatório.final.avif",
                                 "\0\0\0\x1c"
                                 "ftypmif1avif"s,
                                 "AVIF · image", ""},
                    SignatureRow{"AvifWithoutBrand", "a.avif",
                                 "\0\0\0\x1c"
                                 "ftypheic"s,
                                 "", "This is not a valid AVIF image."},
                    SignatureRow{"Bmp", "a.BMP", "BM\x36\0\0\0"s, "BMP · image", ""},
                    SignatureRow{"BmpWrong", "a.bmp", "PNG", "", "This is not a valid BMP image."}),
    test::RowName());

// Inspection asks the image library only about files whose first bytes one of its loaders may
// take. Every type the library reads, saved by the library itself, passes that test and stays an
// image whatever its name; media and text made by their own tools fail it and are recognised
// without the library.
struct FirstBytesRow {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;
    // Whether mayBeRasterImage should accept the file's opening bytes; kind is what full
    // inspection must report after that.
    bool mayBeImage;
    std::string kind;

    friend void PrintTo(const FirstBytesRow& row, std::ostream* out) { *out << row.name; }
};

class FirstBytes : public testing::TestWithParam<FirstBytesRow> {};

TEST_P(FirstBytes, DecideWhetherTheImageLibraryIsAsked)
{
    const FirstBytesRow& row = GetParam();
    TempFolder folder;
    const fs::path path = row.make(folder);
    const std::vector<std::uint8_t> head = readBytes(path);
    const std::string_view start(reinterpret_cast<const char*>(head.data()),
                                 std::min(head.size(), rasterSignatureLength));
    EXPECT_EQ(mayBeRasterImage(start), row.mayBeImage);
    const Outcome outcome = inspectOutcome(path);
    // Every row must inspect successfully, whatever the predicate said.
    ASSERT_TRUE(outcome.info) << outcome.failure;
    EXPECT_EQ(outcome.info->kind, row.kind);
}

// A file made by a command-line tool in the folder; the test fails when the tool does.
fs::path madeBy(const TempFolder& folder, const char* name, std::vector<std::string> arguments)
{
    const fs::path path = folder / name;
    // The output path goes last, where both ffmpeg and convert take their output file.
    arguments.push_back(path.string());
    const ProgramResult run = runProgram(arguments);
    // EXPECT rather than ASSERT lets the function still return the path; a failed tool then also
    // shows up as a failed inspection of the missing file.
    EXPECT_EQ(run.exit, 0) << run.err;
    return path;
}

fs::path renamed(const fs::path& path, const char* name)
{
    const fs::path target = path.parent_path() / name;
    // The file stays in the same folder with the same content; only its name changes.
    fs::rename(path, target);
    return target;
}

// Half a second of generated sine tone; callers add codec options and madeBy adds the output path,
// whose extension chooses the container.
const std::vector<std::string> tone{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5"};

std::vector<std::string> toneThen(std::initializer_list<std::string> more)
{
    std::vector<std::string> arguments = tone;
    arguments.insert(arguments.end(), more);
    return arguments;
}

// Images saved under .mp4 names still pass the first-bytes test and stay images. Media made by
// ffmpeg and Markdown text fail it and get their kind without the library. The name "-clip
// [1]?.mp4" starts with a dash and holds brackets and a question mark.
INSTANTIATE_TEST_SUITE_P(
    Rows, FirstBytes,
    testing::Values(
        FirstBytesRow{"Png", [](const TempFolder& f) { return makeImage(f / "a.png", 8, 8); }, true, "image"},
        FirstBytesRow{"Jpeg", [](const TempFolder& f) { return makeImage(f / "a.jpg", 8, 8); }, true, "image"},
        FirstBytesRow{"Tiff", [](const TempFolder& f) { return makeImage(f / "a.tif", 8, 8); }, true, "image"},
        FirstBytesRow{"Gif", [](const TempFolder& f) { return makeImage(f / "a.gif", 8, 8); }, true, "image"},
        FirstBytesRow{"Webp", [](const TempFolder& f) { return makeImage(f / "a.webp", 8, 8); }, true, "image"},
        FirstBytesRow{"Heic", [](const TempFolder& f) { return makeImage(f / "a.heic", 8, 8); }, true, "image"},
        FirstBytesRow{"Avif", [](const TempFolder& f) { return makeImage(f / "a.avif", 8, 8); }, true, "image"},
        FirstBytesRow{"Bmp",
                      [](const TempFolder& f) {
                          // The BMP comes from convert reading a PNG made by makeImage; the .bmp
                          // extension of the output sets the format.
                          return madeBy(f, "a.bmp", {"/usr/bin/convert", makeImage(f / "b.png", 8, 8).string()});
                      },
                      true, "image"},
        FirstBytesRow{"PngNamedLikeAVideo",
                      [](const TempFolder& f) { return renamed(makeImage(f / "a.png", 8, 8), "-clip [1]?.mp4"); }, true,
                      "image"},
        FirstBytesRow{"HeicNamedLikeAVideo",
                      [](const TempFolder& f) { return renamed(makeImage(f / "a.heic", 8, 8), "clip.mp4"); }, true,
                      "image"},
        FirstBytesRow{"Mp4",
                      [](const TempFolder& f) {
                          // Video and a tone encoded together in yuv420p and cut to the shorter
                          // input; the name holds a space and a percent sign.
                          return madeBy(f, "clip %1.mp4",
                                        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc=size=64x48:duration=0.5", "-f", "lavfi", "-i", "sine=duration=0.5",
                                         "-pix_fmt", "yuv420p", "-shortest"});
                      },
                      false, "video"},
        FirstBytesRow{"Mov",
                      [](const TempFolder& f) {
                          return madeBy(f, "a.mov", toneThen({"-c:a", "aac"}));
                      },
                      false, "video"},
        FirstBytesRow{"M4a",
                      [](const TempFolder& f) {
                          return madeBy(f, "a.m4a", toneThen({"-c:a", "aac"}));
                      },
                      false, "audio"},
        FirstBytesRow{"Mp3", [](const TempFolder& f) { return madeBy(f, "a.mp3", toneThen({})); }, false, "audio"},
        FirstBytesRow{"Mp3WithoutTag",
                      [](const TempFolder& f) {
                          // These options stop ffmpeg from writing the ID3 tag and the Xing
                          // header, so the file starts directly with audio frames.
                          return madeBy(f, "b.mp3", toneThen({"-id3v2_version", "0", "-write_xing", "0"}));
                      },
                      false, "audio"},
        FirstBytesRow{"Wav", [](const TempFolder& f) { return madeBy(f, "a.wav", toneThen({})); }, false, "audio"},
        FirstBytesRow{"Flac", [](const TempFolder& f) { return madeBy(f, "a.flac", toneThen({})); }, false, "audio"},
        FirstBytesRow{"Ogg",
                      [](const TempFolder& f) {
                          return madeBy(f, "a.ogg", toneThen({"-c:a", "libvorbis"}));
                      },
                      false, "audio"},
        FirstBytesRow{"Markdown", [](const TempFolder& f) { return file(f, "Notes.md", "# Notes\n\nSome *words*.\n"); },
                      false, "document"}),
    test::RowName());

// A WebP the image library decodes reports its dimensions, which the signature-only check cannot
// give.
TEST(Inspection, RealWebpIsRecognisedByTheImageLibrary)
{
    TempFolder folder;
    const FileInfo info = FileInspector::inspect(makeImage(folder / "a.webp", 20, 10, 1, 0));
    EXPECT_EQ(info.detail, "20 × 10 · WEBP");
}

// Another program shortens a large text file again and again while it is being inspected. Each
// inspection ends with a result or the read failure (the scan reads in bounded chunks, so a
// shortened file can never take the process down with SIGBUS).
TEST(Inspection, SurvivesAFileShortenedWhileItIsRead)
{
    TempFolder folder;
    const fs::path path = folder / "server.log.txt";
    // 1023 letters and a newline make 1024-byte lines; 32 × 1024 of them make 32 MiB.
    const std::string line = std::string(1023, 'a') + "\n";
    std::string text;
    for (int i = 0; i < 32 * 1024; ++i)
        text += line; // 32 MiB of valid UTF-8 without a zero byte: the whole file is scanned
    // Any failure must be the EIO text; any other failure text fails the test.
    const std::string readFailure = std::strerror(EIO);
    std::map<std::string, int> outcomes;
    // Twelve attempts delay the truncation by 0, 0.7, 1.4 up to 7.7 milliseconds, so it lands at
    // different points of the scan.
    for (int attempt = 0; attempt < 12; ++attempt) {
        writeFile(path, text);
        std::thread shortener([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(700 * attempt));
            // ASSERT here ends only the thread's lambda; the failure is still recorded for the
            // test.
            ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
        });
        const Outcome outcome = inspectOutcome(path);
        // Joining before the next attempt keeps the thread from outliving the file it truncates.
        shortener.join();
        if (outcome.info) {
            EXPECT_EQ(outcome.info->detail, "TXT · document");
            ++outcomes["result"];
        } else {
            EXPECT_EQ(outcome.failure, readFailure);
            ++outcomes[outcome.failure];
        }
    }
    // The counts are printed, not checked, because which outcome happens depends on timing.
    for (const auto& [outcome, count] : outcomes)
        std::cout << outcome << ": " << count << "\n";
}

} // namespace
} // namespace sorvane::test
