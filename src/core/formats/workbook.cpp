/*
 * Builds a one-sheet .xlsx workbook from a Table. `workbook` first checks the table's size limits
 * and that the output lies inside the workspace. It then creates a uniquely named package folder
 * there and writes the five package parts into it, each made by one of the part builders. Finally
 * it runs `zip` in that folder. The parts point at one another through the fixed id rId1 and fixed
 * part names. PackageFolder removes the folder however the call ends, including on cancellation or
 * a zip failure.
 */
#include "core/formats/workbook.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/formats/xml_escape.h"
#include "core/platform/uuid.h"
#include "core/tools/local_toolchain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane::UniversalFormats {

namespace {

namespace fs = std::filesystem;

// ECMA-376 identifiers for the roles each part plays.
constexpr std::string_view contentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view spreadsheetNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view officeRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view officeDocumentRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view worksheetRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// There is no encoding attribute, so readers take the parts as UTF-8, which is what xml()
// produces.
constexpr std::string_view declaration = "<?xml version=\"1.0\"?>";
constexpr double zipTimeout = 120;

// Appends the pieces in the given order; an empty list gives an empty string.
std::string concat(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view piece : pieces)
        text += piece;
    return text;
}

std::string contentTypesPart()
{
    // The two Defaults cover every .rels and .xml part; the Overrides give the workbook and the
    // sheet their specific types, since both also end in .xml.
    return concat(
        {declaration, "<Types xmlns=\"", contentTypesNamespace, "\">",
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>",
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>",
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>",
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>",
         "</Types>"});
}

std::string relationshipsPart(std::string_view type, std::string_view target)
{
    // Each relationships part holds exactly one relationship with the id rId1; the sheet's r:id in
    // workbookPart depends on that id.
    return concat({declaration, "<Relationships xmlns=\"", packageRelationshipsNamespace, "\">",
                   "<Relationship Id=\"rId1\" Type=\"", type, "\" Target=\"", target, "\"/>", "</Relationships>"});
}

std::string workbookPart()
{
    // sheetId 1 and r:id rId1 must match the single relationship in xl/_rels/workbook.xml.rels.
    return concat({declaration, "<workbook xmlns=\"", spreadsheetNamespace, "\" xmlns:r=\"",
                   officeRelationshipsNamespace, "\">", "<sheets><sheet name=\"", workbookSheetName,
                   "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>", "</workbook>"});
}

std::string sheetPart(const Table& table, CancellationToken& token)
{
    std::string sheet = concat({declaration, "<worksheet xmlns=\"", spreadsheetNamespace, "\"><sheetData>"});
    std::size_t number = 0;
    for (const auto& row : table) {
        // Checked once per row, so a cancellation stops the build between rows and the folder is
        // then removed.
        token.check();
        // Row numbers start at 1, so the first row is written as <row r="1">; an empty row still
        // gets its own empty element, which keeps the numbering in step.
        sheet += "<row r=\"" + std::to_string(++number) + "\">";
        // No cell references: each cell takes the next column, an empty one included.
        for (const std::string& cell : row)
            sheet += concat({"<c t=\"inlineStr\"><is><t xml:space=\"preserve\">", xml(cell), "</t></is></c>"});
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return sheet;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void writePart(const fs::path& package, const fs::path& relative, std::string_view text)
{
    const fs::path path = package / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw std::system_error(error);
    // If fopen fails, the unique_ptr holds null and the deleter is never called with it.
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::system_error(errno, std::generic_category());
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category());
    // The file is released before closing so the deleter does not close it a second time. The
    // result of fclose is checked because buffered data is flushed then and that flush can fail.
    if (std::fclose(file.release()) != 0)
        throw std::system_error(errno, std::generic_category());
}

// Removes the package folder when the call ends, whichever way it ends.
class PackageFolder {
public:
    explicit PackageFolder(fs::path path) : path_(std::move(path))
    {
        std::error_code error;
        // create_directory returns false without an error when the folder already exists; that
        // case is reported as file_exists, so an existing folder is neither reused nor removed
        // later.
        if (!fs::create_directory(path_, error)) {
            if (!error)
                error = std::make_error_code(std::errc::file_exists);
            throw std::system_error(error);
        }
        created_ = true;
    }
    ~PackageFolder()
    {
        if (created_) {
            // Errors are ignored because this may run while another exception unwinds the stack.
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool created_ = false;
};

bool isSupported(const Table& table)
{
    // An empty table fails, and so does one with more than maxWorkbookRows rows or any row longer
    // than maxWorkbookCells. Empty rows are allowed.
    return !table.empty() && table.size() <= maxWorkbookRows &&
           std::none_of(table.begin(), table.end(), [](const auto& row) { return row.size() > maxWorkbookCells; });
}

bool liesInside(const fs::path& path, const fs::path& folder)
{
    // weakly_canonical resolves "..", and symlinks in the parts that exist, before the comparison.
    // With workspace /w, /w/out.xlsx gives "out.xlsx" and passes, /x/out.xlsx gives
    // "../x/out.xlsx" and fails, and /w itself gives "." and fails.
    const fs::path relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

void workbook(const Table& table, const fs::path& to, const fs::path& workspace, CancellationToken& token)
{
    if (!isSupported(table))
        throw ConversionFailure::message("No supported table was found.");
    // The zip tool may write only inside the workspace; an output elsewhere is a caller's bug.
    if (!liesInside(to, workspace))
        throw std::logic_error("workbook output must lie inside the workspace");

    // A random UUID name keeps concurrent calls in one workspace from sharing a folder.
    PackageFolder package(workspace / ("xlsx-" + Uuid::random().text()));
    writePart(package.path(), "[Content_Types].xml", contentTypesPart());
    writePart(package.path(), "_rels/.rels", relationshipsPart(officeDocumentRelationship, "xl/workbook.xml"));
    writePart(package.path(), "xl/workbook.xml", workbookPart());
    writePart(package.path(), "xl/_rels/workbook.xml.rels",
              relationshipsPart(worksheetRelationship, "worksheets/sheet1.xml"));
    writePart(package.path(), "xl/worksheets/sheet1.xml", sheetPart(table, token));

    // The tool runner keeps its log file and temporary folder in the working directory, which is
    // the package folder: they must not end up as parts of the package.
    const std::string logPattern = ".process-*";
    const std::string temporaryPattern = std::string(LocalToolchain::temporaryFolderName) + "/*";
    // The output path is made absolute because zip runs in the package folder. Zipping "." stores
    // the entries relative to the package root, for example xl/workbook.xml, as the part names
    // require.
    LocalToolchain::run({.tool = "zip",
                         .arguments = {"-qr", fs::absolute(to).string(), ".", "-x", logPattern, temporaryPattern},
                         .workingFolder = package.path(),
                         .timeout = zipTimeout,
                         .writableRoot = workspace},
                        token);
}

} // namespace sorvane::UniversalFormats
