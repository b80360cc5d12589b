#pragma once

#include "app/models/selected_file.h"

#include <string>
#include <vector>

namespace sorvane::app {

// The look of an action's glyph on the wheel; screens draw them.
enum class ActionIcon {
    pictureFrame,
    photo,
    mergeArrows,
    scissors,
    rotateClockwise,
    tileGrid,
    textLines,
    documentScanner,
    pdfDocument,
    expandArrows,
    swapArrows,
    sliders,
};

// One entry of the wheel: a native action the host knows by id, a menu, or a catalog capability.
struct ConversionAction {
    std::string id; // sent to the host as the job's "action"
    std::string title;
    std::string subtitle;
    std::string sourceKind; // "pdf", "image", or "any" when not filtered by kind
    std::string outputExtension;
    ActionIcon icon = ActionIcon::swapArrows;
    int minFiles = 1;
    int maxFiles = 100;
    bool combinesSelection = false; // one job for the whole selection instead of one per file

    // True when the number of files is within the limits and every file has the source kind
    // (an image also needs known pixel dimensions, a "×" in its detail).
    bool supports(const std::vector<SelectedFile>& files) const;

    friend bool operator==(const ConversionAction&, const ConversionAction&) = default;
};

} // namespace sorvane::app
