// The text layout module's entry table over text_layout.cpp (see text_layout_module.h).

#include "core/platform/text_layout_module.h"

#include "core/platform/platform_module.h"

namespace sorvane::detail {

// Wraps the TextLayout so the table can pass it out by pointer; destroy deletes this wrapper and
// with it the TextLayout inside the module.
struct ModuleTextLayout {
    std::unique_ptr<TextLayout> layout;
};

namespace {

// Each entry forwards to the TextLayout member of the same name; the caller owns the pointer
// create returns until it hands it to destroy.
const TextLayoutModule entries{
    .create = [](const std::filesystem::path& path, double pageWidth, double pageHeight, std::string_view text,
                 double fontSize) -> ModuleTextLayout* {
        std::unique_ptr<TextLayout> layout = TextLayout::create(path, pageWidth, pageHeight, text, fontSize);
        // A failed create gives nullptr rather than an empty wrapper, so the other entries may
        // assume layout is set.
        return layout ? new ModuleTextLayout{std::move(layout)} : nullptr;
    },
    .destroy = [](ModuleTextLayout* layout) { delete layout; },
    .textSize = [](const ModuleTextLayout& m) { return m.layout->textSize(); },
    .beginPage = [](ModuleTextLayout& m) { m.layout->beginPage(); },
    .drawFitting = [](ModuleTextLayout& m, std::size_t position,
                      const LayoutFrame& frame) { return m.layout->drawFitting(position, frame); },
    .endPage = [](ModuleTextLayout& m) { m.layout->endPage(); },
    .close = [](ModuleTextLayout& m) { m.layout->close(); },
};

} // namespace

} // namespace sorvane::detail

SORVANE_EXPORT_MODULE_ENTRIES(sorvane::detail::entries)
