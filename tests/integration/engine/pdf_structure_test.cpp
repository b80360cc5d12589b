// What PDF page operations keep besides the pages: links (re-pointed to the copied pages, or left
// out with their target page), comments, highlights, form fields with their values, bookmarks,
// page labels, document info and XMP metadata. The results are read back with qpdf's JSON view.

#include "engine_fixtures.h"

#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace sorvane::test {
namespace {

using json = nlohmann::json;

// Three pages. Page 1: a link to page 3, a link to the named destination "chapter2" (page 2), a web
// link, a note with its pop-up, and the "phone" kid of the "contact" field. Page 2: a highlight,
// a link back to page 1 and the filled "customer" field. Page 3: a link by name to page 2 and the
// "email" kid of "contact". Bookmarks: Introduction (page 1), Chapter 2 (by name, page 2) with
// Details (page 3) below it. Page labels i, A-5, A-6; document info, XMP metadata and language.
fs::path makeStructuredPdf(const fs::path& path)
{
    // Shared page dictionary body: a 300 × 300 point box with object 6 as font F1; each page
    // appends its own /Contents and /Annots.
    const std::string page =
        "/Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 6 0 R >> >> ";
    // An XMP packet holding a dc:title; the tests only check whether the catalog still points at
    // metadata, not what it says.
    const std::string xmp =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        "Field guide</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>";
    // Content stream drawing the given words in 24-point F1 near the top of the page.
    const auto text = [](const char* words) { return std::string("BT /F1 24 Tf 20 250 Td (") + words + ") Tj ET"; };
    // Position in this list is the object number, as the numbered marks show; the "null" entries
    // keep the field objects at 30 to 34 so the references in the catalog and pages resolve. The
    // "contact" parent has no page of its own; its two kids sit on pages 1 and 3.
    const std::vector<std::string> objects{
        /* 1 */ "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /PageMode /UseOutlines /Lang (en-GB) /Metadata 7 0 R "
                "/Names << /Dests << /Names [(chapter2) [4 0 R /XYZ 0 200 0]] >> >> "
                "/PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (A-) /St 5 >>] >> "
                "/AcroForm << /Fields [30 0 R 32 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >>",
        /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        /* 3 */ "<< " + page + "/Contents 8 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 33 0 R] >>",
        /* 4 */ "<< " + page + "/Contents 9 0 R /Annots [15 0 R 16 0 R 30 0 R] >>",
        /* 5 */ "<< " + page + "/Contents 18 0 R /Annots [17 0 R 34 0 R] >>",
        /* 6 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        /* 7 */ pdfStream("/Type /Metadata /Subtype /XML", xmp),
        /* 8 */ pdfStream("", text("Page 1")),
        /* 9 */ pdfStream("", text("Page 2")),
        /* 10 */ "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] /P 3 0 R /Dest [5 0 R /Fit] >>",
        /* 11 */
        "<< /Type /Annot /Subtype /Link /Rect [70 10 120 30] /Border [0 0 0] /A << /S /GoTo /D (chapter2) >> >>",
        /* 12 */
        "<< /Type /Annot /Subtype /Link /Rect [130 10 180 30] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/guide) >> >>",
        /* 13 */ "<< /Type /Annot /Subtype /Text /Rect [250 250 270 270] /Contents (Check the totals) /Popup 14 0 R >>",
        /* 14 */ "<< /Type /Annot /Subtype /Popup /Rect [150 150 290 240] /Parent 13 0 R >>",
        /* 15 */
        "<< /Type /Annot /Subtype /Highlight /Rect [18 245 110 275] /C [1 1 0] /Contents (Key figure) "
        "/QuadPoints [18 275 110 275 18 245 110 245] >>",
        /* 16 */ "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] /Dest [3 0 R /XYZ 0 300 0] >>",
        /* 17 */ "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] /Dest (chapter2) >>",
        /* 18 */ pdfStream("", text("Page 3")),
        /* 19 */
        pdfStream("/Type /XObject /Subtype /Form /BBox [0 0 180 30] /Resources << /Font << /Helv 6 0 R >> >>",
                  "/Tx BMC BT /Helv 10 Tf 0 g 2 10 Td (Ana Lima) Tj ET EMC"),
        /* 20 */ "<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 3 >>",
        /* 21 */ "<< /Title (Introduction) /Parent 20 0 R /Next 22 0 R /Dest [3 0 R /Fit] >>",
        /* 22 */
        "<< /Title (Chapter 2) /Parent 20 0 R /Prev 21 0 R /First 23 0 R /Last 23 0 R /Count 1 "
        "/Dest (chapter2) >>",
        /* 23 */ "<< /Title (Details) /Parent 22 0 R /A << /S /GoTo /D [5 0 R /Fit] >> >>",
        /* 24 */ "<< /Title (Field guide) /Author (Ana Lima) >>",
        "null",
        "null",
        "null",
        "null",
        "null",
        /* 30 */
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (customer) /V (Ana Lima) /Rect [20 100 200 130] /P 4 0 R "
        "/DA (/Helv 10 Tf 0 g) /AP << /N 19 0 R >> >>",
        /* 31 */ "null",
        /* 32 */ "<< /FT /Tx /T (contact) /Kids [33 0 R 34 0 R] >>",
        /* 33 */
        "<< /Type /Annot /Subtype /Widget /Parent 32 0 R /T (phone) /V (555-0100) /Rect [20 60 200 90] "
        "/P 3 0 R >>",
        /* 34 */
        "<< /Type /Annot /Subtype /Widget /Parent 32 0 R /T (email) /V (ana@example.org) /Rect [20 60 200 90] "
        "/P 5 0 R >>",
    };
    // The trailer names the catalog and document info object 24.
    return writeFile(path, rawPdfBytes(objects, "/Root 1 0 R /Info 24 0 R"));
}

// What a PDF carries, in words that compare simply.
struct Structure {
    std::vector<std::string> links;       // "1->3" (page to page) or "1->https://..."
    std::vector<std::string> annotations; // "2 Highlight Key figure": page, type, contents
    std::vector<std::string> fields;      // "contact.phone=555-0100 @1"
    std::vector<std::string> outline;     // "Chapter 2 ->2", children indented by two spaces
    std::vector<std::string> labels;      // each page's label
    std::string title;                    // document info
    // Whether the catalog still has a /Metadata entry.
    bool xmp = false;
};

// Non-string values read as "". qpdf's JSON writes text strings with a "u:" prefix, which is
// dropped; rfind at position 0 is a starts-with test.
std::string text(const json& value)
{
    const std::string s = value.is_string() ? value.get<std::string>() : "";
    return s.rfind("u:", 0) == 0 ? s.substr(2) : s;
}

std::string roman(int n)
{
    // Greedy lower-case numerals, largest first: 14 takes x, then iv, giving "xiv"; a label
    // starting at 1 gives "i".
    const std::pair<int, const char*> digits[] = {{10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& [value, letters] : digits) {
        for (; n >= value; n -= value)
            out += letters;
    }
    return out;
}

// One line per bookmark, indented two spaces per level, with its target's one-based page or "none"
// when qpdf reports no destination page; children follow right after their parent.
void addOutline(const json& items, int depth, std::vector<std::string>& out)
{
    for (const json& item : items) {
        const json target = item.value("destpageposfrom1", json());
        const std::string page = target.is_number() ? std::to_string(target.get<int>()) : "none";
        out.push_back(std::string(static_cast<std::size_t>(depth * 2), ' ') + text(item["title"]) + " ->" + page);
        addOutline(item["kids"], depth + 1, out);
    }
}

Structure readStructure(const fs::path& pdf)
{
    // Only the pages, outlines, acroform and qpdf sections are requested; the qpdf section holds
    // every object, for resolving references.
    const ProgramResult view = runProgram({"qpdf", "--json", "--json-key=pages", "--json-key=outlines",
                                           "--json-key=acroform", "--json-key=qpdf", pdf.string()});
    if (view.exit != 0)
        throw std::runtime_error("qpdf --json failed: " + view.err);
    const json all = json::parse(view.out);
    // The second element of the qpdf array maps "obj:N 0 R" keys to objects and also holds the
    // trailer.
    const json& objects = all["qpdf"][1];
    // Turns a reference string such as "5 0 R" into its dictionary, using the stream's dictionary
    // for streams; any other value, including a direct dictionary or a string that names no
    // object, comes back unchanged.
    const auto object = [&](const json& reference) -> json {
        if (reference.is_string() && objects.contains("obj:" + reference.get<std::string>())) {
            const json& entry = objects["obj:" + reference.get<std::string>()];
            return entry.contains("value") ? entry["value"] : entry["stream"]["dict"];
        }
        return reference;
    };
    // Maps each page object's reference to its one-based position, so link destinations can be
    // given as page numbers.
    std::map<std::string, int> pageNumbers;
    for (const json& page : all["pages"])
        pageNumbers[page["object"].get<std::string>()] = page["pageposfrom1"].get<int>();

    Structure structure;
    for (const json& page : all["pages"]) {
        const std::string number = std::to_string(page["pageposfrom1"].get<int>());
        const json dict = object(page["object"]);
        // An absent /Annots reads as an empty array, so the page adds no entries.
        for (const json& reference : object(dict.value("/Annots", json::array()))) {
            const json annotation = object(reference);
            const std::string type = annotation.value("/Subtype", "");
            if (type == "/Link") {
                const json action = object(annotation.value("/A", json::object()));
                // The destination is /Dest if present, else the action's /D. Only an explicit
                // array counts as a page: a named destination is a string and reads as "?" unless
                // a URI exists, so the expected "->2" entries require kept links to point at pages
                // directly.
                json destination = object(annotation.value("/Dest", action.value("/D", json())));
                std::string target = text(action.value("/URI", json()));
                if (destination.is_array() && !destination.empty())
                    target = std::to_string(pageNumbers[destination[0].get<std::string>()]);
                else if (target.empty())
                    target = "?";
                structure.links.push_back(number + "->" + target);
            } else if (type != "/Widget") {
                structure.annotations.push_back(number + " " + type.substr(1) + " " +
                                                text(annotation.value("/Contents", json())));
            }
        }
        // qpdf gives each page's label dictionary; pages without one get an empty label.
        const json label = page.value("label", json());
        std::string shown;
        if (label.is_object()) {
            const int start = label.value("/St", 1);
            const std::string style = label.value("/S", "");
            // /St is read as this page's own number, so the third page's expected "A-6" relies on
            // qpdf reporting it that way. /r yields lower-case roman, /D decimal, any other style
            // only the prefix: "A-" with /D and /St 5 gives "A-5".
            shown = text(label.value("/P", json())) + (style == "/r"   ? roman(start)
                                                       : style == "/D" ? std::to_string(start)
                                                                       : "");
        }
        structure.labels.push_back(shown);
    }
    // Fields are named by full name, so the kids of "contact" read "contact.phone" and
    // "contact.email", each with the page it sits on.
    for (const json& field : all["acroform"]["fields"]) {
        structure.fields.push_back(text(field["fullname"]) + "=" + text(field["value"]) + " @" +
                                   std::to_string(field["pageposfrom1"].get<int>()));
    }
    // Sorted so that the comparison does not depend on the order qpdf lists fields in.
    std::sort(structure.fields.begin(), structure.fields.end());
    addOutline(all["outlines"], 0, structure.outline);
    const json trailer = objects["trailer"]["value"];
    // With no /Info in the trailer the lookup runs on an empty object and the title is "".
    structure.title = text(object(trailer.value("/Info", json::object())).value("/Title", json()));
    structure.xmp = object(trailer["/Root"]).contains("/Metadata");
    return structure;
}

struct StructureRow {
    const char* name;
    const char* action;
    channel::Map options;
    // When set, a second copy of the same document is made under an accented name and passed after
    // the first.
    bool twoInputs = false;
    Structure expected;

    friend void PrintTo(const StructureRow& row, std::ostream* out) { *out << row.name; }
};

class PdfStructure : public testing::TestWithParam<StructureRow> {};

// Each part is compared on its own so that a failure names the part that differs.
TEST_P(PdfStructure, IsKeptAndPointsAtTheRightPages)
{
    const StructureRow& row = GetParam();
    TempFolder folder;
    std::vector<fs::path> inputs{makeStructuredPdf(folder / "guide.pdf")};
    if (row.twoInputs)
        inputs.push_back(makeStructuredPdf(folder / "Relatório.final.pdf"));
    const RunOutcome outcome = runEngine(row.action, inputs, row.options);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    // Each action here yields exactly one PDF.
    ASSERT_EQ(outcome.outputs.size(), 1u);
    const Structure kept = readStructure(outcome.outputs[0]);
    const Structure& expected = row.expected;
    EXPECT_EQ(kept.links, expected.links);
    EXPECT_EQ(kept.annotations, expected.annotations);
    EXPECT_EQ(kept.fields, expected.fields);
    EXPECT_EQ(kept.outline, expected.outline);
    EXPECT_EQ(kept.labels, expected.labels);
    EXPECT_EQ(kept.title, expected.title);
    EXPECT_EQ(kept.xmp, expected.xmp);
}

const std::vector<std::string> notesOfPage1{"1 Text Check the totals", "1 Popup "};

// Split "2-3": old pages 2 and 3 become 1 and 2; old page 1 goes with its notes and the link back
// to it, and the named link on old page 3 now reads "2->1". Edit {2, 0}: old page 3 comes first,
// so old page 1's link to page 3 reads "2->1" and its link to old page 2 is gone. Merge: the
// second input's pages are 4 to 6 with links moved up by 3, and the result carries no labels,
// title or XMP.
INSTANTIATE_TEST_SUITE_P(
    Rows, PdfStructure,
    testing::Values(StructureRow{"RotateKeepsEverything",
                                 "rotate_pdf",
                                 {},
                                 false,
                                 Structure{{"1->3", "1->2", "1->https://example.org/guide", "2->1", "3->2"},
                                           {"1 Text Check the totals", "1 Popup ", "2 Highlight Key figure"},
                                           {"contact.email=ana@example.org @3", "contact.phone=555-0100 @1",
                                            "customer=Ana Lima @2"},
                                           {"Introduction ->1", "Chapter 2 ->2", "  Details ->3"},
                                           {"i", "A-5", "A-6"},
                                           "Field guide",
                                           true}},
                    StructureRow{"SplitDropsWhatLeadsToMissingPages",
                                 "split_pdf",
                                 {{"range", "2-3"}},
                                 false,
                                 Structure{{"2->1"},
                                           {"1 Highlight Key figure"},
                                           {"contact.email=ana@example.org @2", "customer=Ana Lima @1"},
                                           {"Chapter 2 ->1", "  Details ->2"},
                                           {"A-5", "A-6"},
                                           "Field guide",
                                           true}},
                    StructureRow{"EditFollowsTheNewOrder",
                                 "edit_pdf",
                                 {{"pages", channel::List{2, 0}}},
                                 false,
                                 Structure{{"2->1", "2->https://example.org/guide"},
                                           {"2 Text Check the totals", "2 Popup "},
                                           {"contact.email=ana@example.org @1", "contact.phone=555-0100 @2"},
                                           // Chapter 2's page is gone; it stays as the heading of Details.
                                           {"Introduction ->2", "Chapter 2 ->none", "  Details ->1"},
                                           {"A-6", "i"},
                                           "Field guide",
                                           true}},
                    StructureRow{"MergeGroupsBookmarksPerInput",
                                 "merge_pdf",
                                 {},
                                 true,
                                 Structure{{"1->3", "1->2", "1->https://example.org/guide", "2->1", "3->2", "4->6",
                                            "4->5", "4->https://example.org/guide", "5->4", "6->5"},
                                           {"1 Text Check the totals", "1 Popup ", "2 Highlight Key figure",
                                            "4 Text Check the totals", "4 Popup ", "5 Highlight Key figure"},
                                           // The second input's fields are renamed: fields of one name share one value.
                                           {"contact-2.email=ana@example.org @6", "contact-2.phone=555-0100 @4",
                                            "contact.email=ana@example.org @3", "contact.phone=555-0100 @1",
                                            "customer-2=Ana Lima @5", "customer=Ana Lima @2"},
                                           {"guide.pdf ->1", "  Introduction ->1", "  Chapter 2 ->2", "    Details ->3",
                                            "Relatório.final.pdf ->4", "  Introduction ->4", "  Chapter 2 ->5",
                                            "    Details ->6"},
                                           {"", "", "", "", "", ""},
                                           "",
                                           false}}),
    test::RowName());

} // namespace
} // namespace sorvane::test
