// Hostile PDF bytes through our MuPDF wrapper: open, lock state, pages, info, a small rendering,
// the text layer, and a copy of the first pages saved and opened again. Library failures arrive as
// PlatformError; nothing else may escape and nothing may crash.
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    try {
        auto document = PdfDocument::open(std::span<const std::uint8_t>(data, size));
        if (!document || document->isLocked())
            return 0;
        document->wasRepaired();
        document->attributes();
        PdfDocument copy = PdfDocument::create();
        const int pages = std::min(document->pageCount(), 3);
        for (int index = 0; index < pages; ++index) {
            auto page = document->page(index);
            if (!page)
                continue;
            try {
                page->rotation();
                page->mediaBox();
                page->thumbnail(48, 48);
                page->textLayer();
                copy.appendPage(*page);
            } catch (const PlatformError&) {
            }
        }
        auto saved = copy.save();
        PdfDocument::open(std::span<const std::uint8_t>(saved));
    } catch (const PlatformError&) {
    }
    return 0;
}
