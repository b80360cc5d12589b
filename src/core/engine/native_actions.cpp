// The native actions, declared once. Adding one means a row here and its handler.

#include "core/engine/native_action.h"

#include "core/engine/conversion_engine.h"
#include "core/engine/engine_job.h"
#include "core/engine/image_actions.h"
#include "core/engine/pdf_actions.h"
#include "core/engine/text_actions.h"

#include <algorithm>

namespace sorvane {

namespace {

// The key is always "range" with an empty default; only the label differs, so split_pdf's "pages
// to keep" and the checked variant store their value under the same key.
OptionField pageRange(std::string label)
{
    return {.key = "range", .kind = OptionKind::text, .label = std::move(label), .defaultValue = ""};
}

// Every PDF action but split_pdf and edit_pdf checks the range and still works on every page.
OptionField checkedPageRange()
{
    return pageRange("Page range, checked; every page is used");
}

// pdf_png and pdf_jpeg: the pages to export and how finely.
OptionField exportedPages()
{
    // A separate key, "pageRange", lets pdf_png and pdf_jpeg carry both the checked "range" and
    // the pages actually chosen for export.
    return {.key = "pageRange",
            .kind = OptionKind::text,
            .label = "Pages to export, such as 1-3, 5 (empty: every page)",
            .defaultValue = ""};
}

OptionField exportResolution()
{
    // These bounds are the same constants that exportScale checks again when the job runs, so the
    // option and the handler reject the same resolutions.
    return {.key = "resolution",
            .kind = OptionKind::integer,
            .label = "Resolution in pixels per inch",
            .defaultValue = defaultExportResolution,
            .minimum = static_cast<double>(minExportResolution),
            .maximum = static_cast<double>(maxExportResolution)};
}

OptionField quality()
{
    // The encoders cap quality with std::min(quality, 1.0), which is what the label's "above 1
    // counts as 1" describes.
    return {.key = "quality",
            .kind = OptionKind::number,
            .label = "Quality from 0 to 1 (above 1 counts as 1)",
            .defaultValue = 0.9,
            .minimum = 0.0,
            .maximum = 1.0};
}

const std::vector<NativeAction>& table()
{
    // maxJobPages is the work limit of every row except merge_pdf, which uses maxMergePages.
    constexpr std::int64_t pages = ConversionEngine::maxJobPages;
    // A function-local static: the rows are built once, on the first call (thread-safe since
    // C++11), and are never changed afterwards, so the pointers returned by findNativeAction and
    // option stay valid for the whole program. The capture-free lambdas convert to the Handler
    // function-pointer type. image_png and image_jpeg pass maxDecodeDimension as a fixed size,
    // while resize reads it from its own option.
    static const std::vector<NativeAction> rows{
        {.id = "pdf_png",
         .input = InputKind::pdf,
         .workLimit = pages,
         .options = {checkedPageRange(), quality(), exportedPages(), exportResolution()},
         .run = [](EngineJob& job) { exportPages(job, false); }},
        {.id = "pdf_jpeg",
         .input = InputKind::pdf,
         .workLimit = pages,
         .options = {checkedPageRange(), quality(), exportedPages(), exportResolution()},
         .run = [](EngineJob& job) { exportPages(job, true); }},
        {.id = "merge_pdf",
         .input = InputKind::pdf,
         .workLimit = ConversionEngine::maxMergePages,
         .options = {checkedPageRange()},
         .run = mergePages},
        {.id = "split_pdf",
         .input = InputKind::pdf,
         .singleInput = true,
         .workLimit = pages,
         .options = {pageRange("Pages to keep, such as 1-3, 5 (empty: every page)")},
         .run = splitPages},
        {.id = "rotate_pdf",
         .input = InputKind::pdf,
         .workLimit = pages,
         .options = {checkedPageRange()},
         .run = rotatePages},
        {.id = "edit_pdf",
         .input = InputKind::pdf,
         .singleInput = true,
         .workLimit = pages,
         .options = {{.key = "pages",
                      .kind = OptionKind::pageList,
                      .label = "Pages in their new order (absent: every page)"},
                     {.key = "rotations",
                      .kind = OptionKind::pageRotations,
                      .label = "Quarter turns in degrees by page (absent: none)"}},
         .run = editPages},
        {.id = "extract_text",
         .input = InputKind::pdf,
         .workLimit = pages,
         .options = {checkedPageRange()},
         .run = extractText},
        {.id = "ocr",
         .input = InputKind::pdf,
         .workLimit = pages,
         .options = {checkedPageRange(),
                     {.key = "searchablePdf",
                      .kind = OptionKind::boolean,
                      .label = "Write a searchable PDF (the pages with invisible recognized text) instead of text",
                      .defaultValue = false}},
         .run = recognizeText},
        {.id = "image_png",
         .input = InputKind::image,
         .workLimit = pages,
         .options = {quality()},
         .run = [](EngineJob& job) { encodeImages(job, false, maxDecodeDimension); }},
        {.id = "image_jpeg",
         .input = InputKind::image,
         .workLimit = pages,
         .options = {quality()},
         .run = [](EngineJob& job) { encodeImages(job, true, maxDecodeDimension); }},
        {.id = "images_pdf",
         .input = InputKind::image,
         .workLimit = pages,
         .check = checkCombinedPixels,
         .run = combineImages},
        {.id = "resize",
         .input = InputKind::image,
         .workLimit = pages,
         .options = {{.key = "maxDimension",
                      .kind = OptionKind::integer,
                      .label = "Longest side in pixels",
                      .defaultValue = 1600,
                      .minimum = minDecodeDimension,
                      .maximum = maxDecodeDimension},
                     quality()},
         .run = [](EngineJob& job) { encodeImages(job, false, job.integer("maxDimension")); }},
    };
    return rows;
}

} // namespace

std::string_view inputKindName(InputKind kind)
{
    // Every kind other than pdf maps to "image", which covers the two enumerators.
    return kind == InputKind::pdf ? "pdf" : "image";
}

const OptionField* NativeAction::option(std::string_view key) const
{
    // A linear search in which the first match wins, so a duplicated key would hide the later one.
    auto found = std::find_if(options.begin(), options.end(), [&](const OptionField& o) { return o.key == key; });
    // The pointer refers into this row's options vector and stays valid only as long as the
    // NativeAction does.
    return found == options.end() ? nullptr : &*found;
}

std::span<const NativeAction> nativeActions()
{
    // The span views the static vector, so it never dangles.
    return table();
}

const NativeAction* findNativeAction(std::string_view id)
{
    const auto& rows = table();
    // A linear search by id; an unknown id returns nullptr, and if ids were duplicated the earlier
    // row would win.
    auto found = std::find_if(rows.begin(), rows.end(), [&](const NativeAction& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

} // namespace sorvane
