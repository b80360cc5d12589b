#pragma once

#include "core/bridge/screen_rect.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvane {

// The files selected in the active file manager.
class FinderSelectionService {
public:
    virtual ~FinderSelectionService() = default;
    // The selected items in order; throws ConversionFailure with a user-facing text on failure.
    virtual std::vector<std::filesystem::path> resolve() = 0;
    // The screen frame of the selected item's icon in the desktop's global coordinates (origin at
    // the top left, y downward), set by the last resolve().
    virtual std::optional<ScreenRect> selectedFileFrame() const = 0;
};

} // namespace sorvane
