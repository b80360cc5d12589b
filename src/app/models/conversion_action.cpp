/*
 * Decides whether an action fits the current selection: the file count must lie within the
 * action's limits and every file must match its source kind.
 */
#include "app/models/conversion_action.h"

#include <algorithm>

namespace sorvane::app {

namespace {

constexpr std::string_view multiplicationSign = "\xC3\x97"; // "×" in UTF-8

} // namespace

bool ConversionAction::supports(const std::vector<SelectedFile>& files) const
{
    auto count = static_cast<std::ptrdiff_t>(files.size());
    if (count < minFiles || count > maxFiles)
        return false;
    return std::all_of(files.begin(), files.end(), [this](const SelectedFile& file) {
        if (file.kind != sourceKind)
            return false;
        // Only image actions look at the detail; for any other source kind the kind match alone
        // decides.
        return sourceKind != "image" || file.detail.find(multiplicationSign) != std::string::npos;
    });
}

} // namespace sorvane::app
