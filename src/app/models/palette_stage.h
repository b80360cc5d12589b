#pragma once

#include <string_view>

namespace sorvane::app {

// The screen the palette shows. Its name is reported to the host with "presentation".
enum class PaletteStage { home, catalog, detail, editor, working, finished, settings };

constexpr std::string_view paletteStageName(PaletteStage stage)
{
    switch (stage) {
    case PaletteStage::home:
        return "home";
    case PaletteStage::catalog:
        return "catalog";
    case PaletteStage::detail:
        return "detail";
    case PaletteStage::editor:
        return "editor";
    case PaletteStage::working:
        return "working";
    case PaletteStage::finished:
        return "finished";
    case PaletteStage::settings:
        return "settings";
    }
    return "home";
}

} // namespace sorvane::app
