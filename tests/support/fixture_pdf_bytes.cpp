// PDFs written byte for byte, with nothing between the page description and the file.

#include "support/fixtures.h"

#include <cstdio>
#include <sstream>

namespace sorvane::test {
namespace {

// Uses the default stream format of six significant digits, so 612 gives "612" and 0.5 gives
// "0.5".
std::string number(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Puts a backslash before the three characters that would end or upset a PDF literal string, so
// "a(b" becomes "a\(b". Every other byte passes through unchanged.
std::string escapePdfString(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// `corners` must point at four values, written in order as a PDF array.
std::string box(const double* corners)
{
    return "[" + number(corners[0]) + " " + number(corners[1]) + " " + number(corners[2]) + " " + number(corners[3]) +
           "]";
}

} // namespace

// The object at index k gets number k + 1. Page i is object 5 + 2i and its content is 6 + 2i, so
// two pages give the kids "5 0 R 7 0 R " with contents 6 and 8.
std::vector<std::uint8_t> pdfBytes(const std::vector<TestPage>& pages, const std::string& title)
{
    // Objects: 1 catalog, 2 page tree, 3 font, 4 info, then page and content pairs.
    std::vector<std::string> objects;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Title (" + escapePdfString(title) + ") /Producer (sorvane tests) >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TestPage& page = pages[i];
        // The leading is 1.5 times the font size, and `T*` after each line moves down by that
        // amount, so size 12 gives 18-point line spacing.
        std::string content = "BT /F1 " + number(page.fontSize) + " Tf " + number(page.fontSize * 1.5) + " TL " +
                              number(page.x) + " " + number(page.y) + " Td\n";
        for (const std::string& line : page.lines)
            content += "(" + escapePdfString(line) + ") Tj T*\n";
        content += "ET";
        std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(page.mediaBox);
        // The CropBox is written only when exactly four values are given; any other count leaves
        // it out.
        if (page.cropBox.size() == 4)
            dict += " /CropBox " + box(page.cropBox.data());
        if (page.rotate != 0)
            dict += " /Rotate " + std::to_string(page.rotate);
        dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(6 + 2 * i) + " 0 R >>";
        objects.push_back(dict);
        // With no extra entries the dictionary holds only /Length.
        objects.push_back(pdfStream("", content));
    }

    return rawPdfBytes(objects, "/Root 1 0 R /Info 4 0 R");
}

std::vector<std::uint8_t> rawPdfBytes(const std::vector<std::string>& objects, const std::string& trailer)
{
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is the byte position of the object's "N 0 obj" line; the first lands at 9,
        // just after the header.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // One subsection starts at object 0 and counts every object plus the free entry 0. Each entry
    // is exactly 20 bytes, as the cross-reference table requires.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    // `startxref` gives the byte offset of the "xref" keyword, which was recorded before the table
    // was written.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::string pdfStream(const std::string& entries, const std::string& data)
{
    // /Length counts exactly the data bytes; the newline before "endstream" is left out of it.
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::vector<std::uint8_t> numberedPdfBytes(int count)
{
    // Each page keeps the default TestPage fields apart from its one line of text.
    std::vector<TestPage> pages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pages[static_cast<std::size_t>(i)].lines = {"Page " + std::to_string(i + 1)};
    return pdfBytes(pages);
}

} // namespace sorvane::test
