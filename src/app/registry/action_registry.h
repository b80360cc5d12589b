#pragma once

#include "app/models/conversion_action.h"
#include "app/models/file_capability.h"
#include "app/models/selected_file.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The palette's fixed table of native actions and wheel menus, and the lists built from it.
namespace sorvane::app::registry {

inline constexpr std::string_view convertMenuId = "convert_menu";
inline constexpr std::string_view toolsMenuId = "tools_menu";
inline constexpr std::string_view universalId = "universal";
inline constexpr std::string_view editPdfId = "edit_pdf";

// The twelve native actions, in wheel order.
std::span<const ConversionAction> nativeActions();

// The native action with this id, or nullptr (menus are not native actions).
const ConversionAction* findNativeAction(std::string_view id);

const ConversionAction& convertMenu();
const ConversionAction& toolsMenu();

// The entry made on the fly for a catalog capability without a native action.
ConversionAction universalAction(const FileCapability& capability);

// The short label the wheel shows for an id; an id the table lacks is its own label.
std::string wheelLabel(std::string_view id);

// Convert, then Tools when the host offered tools, then every native action the files support.
std::vector<ConversionAction> wheelActions(const std::vector<SelectedFile>& files, bool hasTools);

// Native actions the files support whose "title subtitle" contains the query, ignoring case.
std::vector<ConversionAction> searchActions(const std::vector<SelectedFile>& files, std::string_view query);

// Capabilities whose "title extension summary" contains the query, ignoring case.
std::vector<FileCapability> filterCatalog(const std::vector<FileCapability>& capabilities, std::string_view query);

} // namespace sorvane::app::registry
