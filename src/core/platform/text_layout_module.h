#pragma once

#include "core/platform/text_layout.h"

// The entry table of the text layout module (sorvane-text-layout.so): text_layout.cpp's writer as
// the module hands it to text_layout_proxy.cpp, which gives callers text_layout.h over it.

namespace sorvane::detail {

struct ModuleTextLayout; // a TextLayout inside the module

struct TextLayoutModule {
    // nullptr where TextLayout::create gives nothing.
    ModuleTextLayout* (*create)(const std::filesystem::path& path, double pageWidth, double pageHeight,
                                std::string_view text, double fontSize);
    void (*destroy)(ModuleTextLayout* layout);
    std::size_t (*textSize)(const ModuleTextLayout& layout);
    void (*beginPage)(ModuleTextLayout& layout);
    std::size_t (*drawFitting)(ModuleTextLayout& layout, std::size_t position, const LayoutFrame& frame);
    void (*endPage)(ModuleTextLayout& layout);
    void (*close)(ModuleTextLayout& layout);
};

} // namespace sorvane::detail
