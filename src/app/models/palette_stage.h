/*
 * Turns a palette stage into its protocol name with a switch that covers every stage, each case
 * returning the matching constant from the bridge protocol's stage names.
 */
#pragma once

#include "channel/bridge_protocol.h"

#include <string_view>

namespace sorvane::app {

// The screen the palette shows. Its name is reported to the host with "presentation".
enum class PaletteStage { home, catalog, detail, editor, working, finished, settings };

constexpr std::string_view paletteStageName(PaletteStage stage)
{
    switch (stage) {
    case PaletteStage::home:
        return channel::bridge::stage::home;
    case PaletteStage::catalog:
        return channel::bridge::stage::catalog;
    case PaletteStage::detail:
        return channel::bridge::stage::detail;
    case PaletteStage::editor:
        return channel::bridge::stage::editor;
    case PaletteStage::working:
        return channel::bridge::stage::working;
    case PaletteStage::finished:
        return channel::bridge::stage::finished;
    case PaletteStage::settings:
        return channel::bridge::stage::settings;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the home name.
    return channel::bridge::stage::home;
}

} // namespace sorvane::app
