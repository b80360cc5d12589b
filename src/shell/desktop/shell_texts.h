#pragma once

#include <optional>
#include <string>

// The status and permission texts of the desktop shell, in their Linux wording: "Ctrl+Alt+",
// the tray icon, the file manager and the desktop's own settings.
namespace sorvane::texts {

inline constexpr const char* shortcutNotRegistered = "Not registered";

// "Open" found no application for the file.
inline std::string noApplicationToOpen(const std::string& name)
{
    return "No application is set to open " + name +
           ". Choose one for this kind of file in your desktop\u2019s settings, or use Show in Folder.";
}

inline std::string shortcutChord(const std::string& key)
{
    return "Ctrl+Alt+" + key;
}

// Said once at start when the desktop shows no tray icons; the key is that of a working shortcut.
inline std::string noTray(const std::optional<std::string>& key)
{
    if (!key)
        return "This desktop shows no tray icon. Open the palette by running sorvane open.";
    return "This desktop shows no tray icon. Open the palette with " + shortcutChord(*key) +
           " in the file manager, or by running sorvane open.";
}

inline std::string shortcutRegistered(const std::string& key)
{
    return shortcutChord(key) + " registered";
}

inline std::string shortcutUnavailable(const std::string& key, int code)
{
    return shortcutChord(key) + " unavailable (" + std::to_string(code) +
           "). Choose another shortcut; the tray icon still works.";
}

// Sessions where sorvane cannot register a global shortcut itself.
inline constexpr const char* shortcutNeedsDesktopBinding =
    "Global shortcuts need the desktop\u2019s own binding on this session: bind the command sorvane open to a key in "
    "your desktop\u2019s keyboard settings. The tray icon still works.";

inline constexpr const char* gestureOff = "Off \u00b7 keyboard shortcut recommended";
inline constexpr const char* gestureOn = "Passive monitoring \u00b7 clicked file cannot be verified; drop or choose to "
                                         "confirm. The file manager\u2019s menu "
                                         "may also appear.";
inline constexpr const char* gestureUnavailable = "Event monitoring unavailable. Use the shortcut or tray icon.";
inline constexpr const char* gestureUnavailableOnWayland =
    "Event monitoring is not available on Wayland. Use the shortcut or tray icon.";

inline constexpr const char* automation =
    "Requested only when resolving a file manager selection; use Choose Files or drop without it.";

inline constexpr const char* selectionUnavailable =
    "File manager selection is unavailable. Use \u201cOpen with sorvane\u201d in the file manager, or choose or drop "
    "a file.";

} // namespace sorvane::texts
