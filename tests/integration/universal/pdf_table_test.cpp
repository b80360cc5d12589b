// Tables rebuilt from the character positions of real PDFs written by mutool.
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/universal/pdf_table.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

namespace fs = std::filesystem;

// A text's position in PDF points from the page's lower-left corner, so a larger y lies higher on
// the page. The text goes into a PDF string as it stands, so it must already be written in PDF
// string syntax.
struct PlacedText {
    double x;
    double y;
    std::string text;
};

// A one-page PDF with each text drawn in 11-point Helvetica at its position.
fs::path makePositionedPdf(const fs::path& path, const std::vector<PlacedText>& texts)
{
    std::ostringstream content;
    // These are mutool create's directives: a 595 by 842 point page, and the font resource F1 as
    // Helvetica, which every BT line below selects at 11 points.
    content << "%%MediaBox 0 0 595 842\n%%Font F1 Helvetica\n";
    for (const auto& text : texts)
        content << "BT /F1 11 Tf " << text.x << ' ' << text.y << " Td (" << text.text << ") Tj ET\n";
    const fs::path page = path.parent_path() / "page.txt";
    test::writeFile(page, content.str());
    const auto made = test::runProgram({"mutool", "create", "-o", path.string(), page.string()});
    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a path. A failed mutool is reported, and the path is still returned.
    EXPECT_EQ(made.exit, 0) << made.err;
    fs::remove(page);
    return path;
}

// Only the header and the two rows make the table. The one-cell title above and the note below are
// left out, and cells 2 to 5 points off the header's x still join its column.
TEST(PdfTable, AlignedColumnsGiveTheirRows)
{
    test::TempFolder folder;
    // A title of one cell, a header and two rows whose columns start within a few points of each
    // other, and a note whose words are close enough to stay one cell.
    const fs::path pdf = makePositionedPdf(folder / "Relatório.final.pdf", {{50, 780, "Quarterly stock"},
                                                                            {50, 740, "Item"},
                                                                            {200, 740, "Count"},
                                                                            {330, 740, "Unit price"},
                                                                            {50, 720, "Apples"},
                                                                            {203, 720, "12"},
                                                                            {330, 720, "0.40"},
                                                                            {52, 700, "Pears"},
                                                                            {200, 700, "7"},
                                                                            {335, 700, "0.55"},
                                                                            {50, 660, "Prices in euro"}});
    CancellationToken token;
    const UniversalFormats::Table expected{
        {"Item", "Count", "Unit price"}, {"Apples", "12", "0.40"}, {"Pears", "7", "0.55"}};
    EXPECT_EQ(pdfTable(pdf, token), expected);
}

// A page in 11-point Helvetica whose codes 1 to 4 draw the ligature glyphs fi, fl, ff and ffi.
fs::path makeLigaturePdf(const fs::path& path, const std::vector<PlacedText>& texts)
{
    // Built without mutool. The font's Differences array maps codes 1 to 4 to the glyph names fi,
    // fl, ff and ffi over WinAnsi, so the reader must turn each glyph back into its letters.
    std::ostringstream content;
    for (const auto& text : texts)
        content << "BT /F1 11 Tf " << text.x << ' ' << text.y << " Td (" << text.text << ") Tj ET\n";
    // The dictionaries refer to each other as objects 1 to 5, in the order of this list, which
    // ends with the page's content stream.
    return test::writeFile(
        path, test::rawPdfBytes({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 "
                                 "R >> >> /Contents 5 0 R >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                                 "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi /fl /ff /ffi] >> >>",
                                 test::pdfStream("", content.str())},
                                "/Root 1 0 R"));
}

TEST(PdfTable, LigaturesKeepAllTheirLetters)
{
    test::TempFolder folder;
    // In the C++ source, \\001 reaches the content stream as the PDF octal escape for code 1. So
    // \\001rst o\\004cer is fi, rst o, ffi, cer, which reads back as first officer, and sta\\003
    // is sta plus ff.
    const fs::path pdf = makeLigaturePdf(folder / "crew.pdf", {{50, 740, "Name"},
                                                               {200, 740, "Role"},
                                                               {50, 720, "Ann"},
                                                               {200, 720, "\\001rst o\\004cer"},
                                                               {50, 700, "Bo"},
                                                               {200, 700, "\\002u\\003y \\001le clerk"},
                                                               {50, 680, "Cy"},
                                                               {200, 680, "sta\\003"}});
    CancellationToken token;
    const UniversalFormats::Table expected{
        {"Name", "Role"}, {"Ann", "first officer"}, {"Bo", "fluffy file clerk"}, {"Cy", "staff"}};
    EXPECT_EQ(pdfTable(pdf, token), expected);
}

TEST(PdfTable, ASingleAlignedRowIsNoTable)
{
    test::TempFolder folder;
    const fs::path pdf = makePositionedPdf(folder / "one.pdf", {{50, 740, "Item"}, {200, 740, "Count"}});
    CancellationToken token;
    // A header with no row under it gives an empty table, not a one-row one.
    EXPECT_TRUE(pdfTable(pdf, token).empty());
}

TEST(PdfTable, CancelledBeforeTheFirstPage)
{
    test::TempFolder folder;
    const fs::path pdf = makePositionedPdf(folder / "one.pdf", {{50, 740, "Item"}, {200, 740, "Count"}});
    CancellationToken token;
    token.cancel();
    // The token is cancelled before the call, so pdfTable must throw a cancelled
    // ConversionFailure. FAIL catches a normal return, and any other exception ends the test as an
    // uncaught-exception failure.
    try {
        pdfTable(pdf, token);
        FAIL() << "expected the cancelled failure";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled());
    }
}

} // namespace
} // namespace sorvane::universal
