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

// The two menus first, then the native actions in wheel order.
const std::array<Entry, 14>& table()
{
    static const std::array<Entry, 14> entries{{
        {{"convert_menu", "Convert Shift", "Choose an output format", "any", "pdf", swapArrows, 1, 100, false},
         "Convert Shift"},
        {{"tools_menu", "Tools Ctrl", "Work with this file", "any", "pdf", sliders, 1, 100, false}, "Tools Ctrl"},
        {{"pdf_png", "Export to PNG", "Every page, beautifully crisp", "pdf", "png", pictureFrame, 1, 100, false},
         "Export PNG"},
        {{"pdf_jpeg", "Export to JPEG", "Pages as smaller images", "pdf", "jpg", photo, 1, 100, false}, "Export JPEG"},
        {{"merge_pdf", "Merge PDFs", "One document, in selection order", "pdf", "pdf", mergeArrows, 2, 100, true},
         "Merge PDFs"},
        {{"split_pdf", "Extract pages", "A range, saved as a new PDF", "pdf", "pdf", scissors, 1, 1, false},
         "Split PDF"},
        {{"rotate_pdf", "Rotate pages", "A quarter-turn clockwise", "pdf", "pdf", rotateClockwise, 1, 100, false},
         "Rotate"},
        {{"edit_pdf", "Edit pages", "Reorder, rotate, remove", "pdf", "pdf", tileGrid, 1, 1, false}, "Edit pages"},
        {{"extract_text", "Extract text", "Selectable text to UTF-8", "pdf", "txt", textLines, 1, 100, false},
         "Extract text"},
        {{"ocr", "Recognize text", "Local OCR with Tesseract", "pdf", "txt", documentScanner, 1, 100, false},
         "Recognize text"},
        {{"image_png", "Convert to PNG", "Lossless, with transparency", "image", "png", pictureFrame, 1, 100, false},
         "PNG"},
        {{"image_jpeg", "Convert to JPEG", "Lightweight, easy to share", "image", "jpg", photo, 1, 100, false}, "JPEG"},
        {{"images_pdf", "Create PDF", "One image per page", "image", "pdf", pdfDocument, 1, 100, true}, "Create PDF"},
        {{"resize", "Resize image", "Fit within a maximum dimension", "image", "png", expandArrows, 1, 100, false},
         "Resize"},
    }};
    return entries;
}

constexpr std::size_t menuCount = 2;

const std::array<ConversionAction, 12>& nativeTable()
{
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
    for (const auto& entry : table())
        if (entry.action.id == id)
            return std::string(entry.wheelLabel);
    return std::string(id);
}

std::vector<ConversionAction> wheelActions(const std::vector<SelectedFile>& files, bool hasTools)
{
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
