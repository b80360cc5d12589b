/*
 * Holds one static table of fourteen entries, two wheel menus followed by twelve native actions,
 * and derives every public list from it. nativeTable copies the twelve entries after the first
 * menuCount into a second static array on first use. nativeActions and findNativeAction hand out a
 * span and pointers into that copy. wheelActions and searchActions keep table order and filter
 * native actions by ConversionAction::supports for the selected files, while filterCatalog filters
 * capabilities by text alone. Matching is case-insensitive containment done through QString.
 */
#include "app/registry/action_registry.h"

#include <QString>

#include <algorithm>
#include <array>

namespace sorvane::app::registry {

namespace {

// One row of the table: the action and the short label the wheel shows for it.
struct Entry {
    ConversionAction action;
    std::string_view wheelLabel;
};

using enum ActionIcon;

// The two menus first, then the native actions in wheel order. A native action's id, kind and
// file limits follow the host's table of native actions (a test holds them together); unnamed
// fields keep ConversionAction's defaults: 1 to 100 files, one job per file.
const std::array<Entry, 14>& table()
{
    // A function-local static is built on the first call, and its initialisation is thread-safe.
    // References returned from it stay valid for the program's life.
    static const std::array<Entry, 14> entries{{
        {.action = {.id = "convert_menu",
                    .title = "Convert Shift",
                    .subtitle = "Choose an output format",
                    .sourceKind = "any",
                    .outputExtension = "pdf",
                    .icon = swapArrows},
         .wheelLabel = "Convert Shift"},
        {.action = {.id = "tools_menu",
                    .title = "Tools Ctrl",
                    .subtitle = "Work with this file",
                    .sourceKind = "any",
                    .outputExtension = "pdf",
                    .icon = sliders},
         .wheelLabel = "Tools Ctrl"},
        {.action = {.id = "pdf_png",
                    .title = "Export to PNG",
                    .subtitle = "Every page, beautifully crisp",
                    .sourceKind = "pdf",
                    .outputExtension = "png",
                    .icon = pictureFrame},
         .wheelLabel = "Export PNG"},
        {.action = {.id = "pdf_jpeg",
                    .title = "Export to JPEG",
                    .subtitle = "Pages as smaller images",
                    .sourceKind = "pdf",
                    .outputExtension = "jpg",
                    .icon = photo},
         .wheelLabel = "Export JPEG"},
        {.action = {.id = "merge_pdf",
                    .title = "Merge PDFs",
                    .subtitle = "One document, in selection order",
                    .sourceKind = "pdf",
                    .outputExtension = "pdf",
                    .icon = mergeArrows,
                    .minFiles = 2,
                    .combinesSelection = true},
         .wheelLabel = "Merge PDFs"},
        {.action = {.id = "split_pdf",
                    .title = "Extract pages",
                    .subtitle = "A range, saved as a new PDF",
                    .sourceKind = "pdf",
                    .outputExtension = "pdf",
                    .icon = scissors,
                    .maxFiles = 1},
         .wheelLabel = "Split PDF"},
        {.action = {.id = "rotate_pdf",
                    .title = "Rotate pages",
                    .subtitle = "A quarter-turn clockwise",
                    .sourceKind = "pdf",
                    .outputExtension = "pdf",
                    .icon = rotateClockwise},
         .wheelLabel = "Rotate"},
        {.action = {.id = "edit_pdf",
                    .title = "Edit pages",
                    .subtitle = "Reorder, rotate, remove",
                    .sourceKind = "pdf",
                    .outputExtension = "pdf",
                    .icon = tileGrid,
                    .maxFiles = 1},
         .wheelLabel = "Edit pages"},
        {.action = {.id = "extract_text",
                    .title = "Extract text",
                    .subtitle = "Selectable text to UTF-8",
                    .sourceKind = "pdf",
                    .outputExtension = "txt",
                    .icon = textLines},
         .wheelLabel = "Extract text"},
        {.action = {.id = "ocr",
                    .title = "Recognize text",
                    .subtitle = "Local OCR with Tesseract",
                    .sourceKind = "pdf",
                    .outputExtension = "txt",
                    .icon = documentScanner},
         .wheelLabel = "Recognize text"},
        {.action = {.id = "image_png",
                    .title = "Convert to PNG",
                    .subtitle = "Lossless, with transparency",
                    .sourceKind = "image",
                    .outputExtension = "png",
                    .icon = pictureFrame},
         .wheelLabel = "PNG"},
        {.action = {.id = "image_jpeg",
                    .title = "Convert to JPEG",
                    .subtitle = "Lightweight, easy to share",
                    .sourceKind = "image",
                    .outputExtension = "jpg",
                    .icon = photo},
         .wheelLabel = "JPEG"},
        {.action = {.id = "images_pdf",
                    .title = "Create PDF",
                    .subtitle = "One image per page",
                    .sourceKind = "image",
                    .outputExtension = "pdf",
                    .icon = pdfDocument,
                    .combinesSelection = true},
         .wheelLabel = "Create PDF"},
        {.action = {.id = "resize",
                    .title = "Resize image",
                    .subtitle = "Fit within a maximum dimension",
                    .sourceKind = "image",
                    .outputExtension = "png",
                    .icon = expandArrows},
         .wheelLabel = "Resize"},
    }};
    return entries;
}

// The number of menu rows at the head of table(). convertMenu and toolsMenu read indices 0 and 1,
// and nativeTable skips exactly these rows.
constexpr std::size_t menuCount = 2;

const std::array<ConversionAction, 12>& nativeTable()
{
    // The size 12 must equal 14 minus menuCount, because std::transform writes one action per
    // remaining row. Adding a row to table() means changing both array sizes.
    static const std::array<ConversionAction, 12> actions = [] {
        std::array<ConversionAction, 12> out;
        std::transform(table().begin() + menuCount, table().end(), out.begin(),
                       [](const Entry& entry) { return entry.action; });
        return out;
    }();
    return actions;
}

// Case-insensitive containment, with Unicode case folding so that non-ASCII titles match too.
bool containsIgnoringCase(const std::string& haystack, std::string_view needle)
{
    // The needle is converted from its byte range because a string_view need not end in a null. An
    // empty needle is contained in any haystack, so an empty query matches every entry.
    return QString::fromStdString(haystack).contains(
        QString::fromUtf8(needle.data(), static_cast<qsizetype>(needle.size())), Qt::CaseInsensitive);
}

} // namespace

std::span<const ConversionAction> nativeActions()
{
    return nativeTable();
}

const ConversionAction* findNativeAction(std::string_view id)
{
    // Searches only the twelve native actions, so findNativeAction("convert_menu") returns
    // nullptr.
    for (const auto& action : nativeTable())
        if (action.id == id)
            return &action;
    return nullptr;
}

const ConversionAction& convertMenu()
{
    return table()[0].action;
}

const ConversionAction& toolsMenu()
{
    return table()[1].action;
}

ConversionAction universalAction(const FileCapability& capability)
{
    // Fields are given by position, so they follow ConversionAction's member order. Here 1 and 100
    // are the minimum and maximum file counts, and the last value is the combining flag. An empty
    // capability extension becomes the text "new file".
    return {
        std::string(universalId),
        capability.title,
        capability.summary,
        "any",
        capability.extension.empty() ? std::string("new file") : capability.extension,
        ActionIcon::swapArrows,
        1,
        100,
        capability.combined,
    };
}

std::string wheelLabel(std::string_view id)
{
    // Searches the whole table, menus included, so wheelLabel("tools_menu") gives "Tools Ctrl". An
    // id the table lacks, such as "universal", comes back unchanged.
    for (const auto& entry : table())
        if (entry.action.id == id)
            return std::string(entry.wheelLabel);
    return std::string(id);
}

std::vector<ConversionAction> wheelActions(const std::vector<SelectedFile>& files, bool hasTools)
{
    // The convert menu always leads, whatever the files. Tools follows only when hasTools is set,
    // and then the supported native actions follow in table order.
    std::vector<ConversionAction> out{convertMenu()};
    if (hasTools)
        out.push_back(toolsMenu());
    for (const auto& action : nativeTable())
        if (action.supports(files))
            out.push_back(action);
    return out;
}

std::vector<ConversionAction> searchActions(const std::vector<SelectedFile>& files, std::string_view query)
{
    std::vector<ConversionAction> out;
    // Menus are never searched, so only native actions the files support can match.
    for (const auto& action : nativeTable())
        if (action.supports(files) && containsIgnoringCase(action.title + " " + action.subtitle, query))
            out.push_back(action);
    return out;
}

std::vector<FileCapability> filterCatalog(const std::vector<FileCapability>& capabilities, std::string_view query)
{
    std::vector<FileCapability> out;
    for (const auto& capability : capabilities)
        if (containsIgnoringCase(capability.title + " " + capability.extension + " " + capability.summary, query))
            out.push_back(capability);
    return out;
}

} // namespace sorvane::app::registry
