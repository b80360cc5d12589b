#pragma once

// The names that the host's bridge and the palette exchange over the channel, declared once for
// both sides: the channel, its protocol version, the methods the palette calls, the events the
// host sends (as the "type" of an "event" call) and the palette's stages. The texts are the wire
// form; they are append-only.

#include <cstdint>
#include <string_view>

namespace sorvane::channel::bridge {

inline constexpr const char* channelName = "app.sorvane/bridge.v1";
inline constexpr std::int64_t protocolVersion = 1;

// The method of every call from the host to the palette; the event's kind is its "type".
inline constexpr std::string_view eventMethod = "event";

// Calls from the palette to the host.
namespace method {
inline constexpr std::string_view presentation = "presentation";
inline constexpr std::string_view ready = "ready";
inline constexpr std::string_view hide = "hide";
inline constexpr std::string_view requestFileAnchoring = "requestFileAnchoring";
inline constexpr std::string_view chooseFiles = "chooseFiles";
inline constexpr std::string_view chooseFolder = "chooseFolder";
inline constexpr std::string_view settings = "settings";
inline constexpr std::string_view setShortcut = "setShortcut";
inline constexpr std::string_view setGesture = "setGesture";
inline constexpr std::string_view setLogin = "setLogin";
inline constexpr std::string_view openPermission = "openPermission";
inline constexpr std::string_view reveal = "reveal";
inline constexpr std::string_view open = "open";
inline constexpr std::string_view copyPath = "copyPath";
inline constexpr std::string_view thumbnail = "thumbnail";
inline constexpr std::string_view startJob = "startJob";
inline constexpr std::string_view cancelJob = "cancelJob";
inline constexpr std::string_view trashResults = "trashResults";
inline constexpr std::string_view jobsFinished = "jobsFinished";
} // namespace method

// Events from the host to the palette.
namespace event {
inline constexpr std::string_view openPalette = "openPalette";
inline constexpr std::string_view selectionResolved = "selectionResolved";
inline constexpr std::string_view jobProgress = "jobProgress";
inline constexpr std::string_view jobCompleted = "jobCompleted";
inline constexpr std::string_view settingsClosed = "settingsClosed";
inline constexpr std::string_view permissionStateChanged = "permissionStateChanged";
// Which input a running job works on and how far into it; between its "jobProgress" events.
inline constexpr std::string_view jobActivity = "jobActivity";
} // namespace event

// The palette's stages, as "presentation" reports them.
namespace stage {
inline constexpr std::string_view home = "home";
inline constexpr std::string_view catalog = "catalog";
inline constexpr std::string_view detail = "detail";
inline constexpr std::string_view editor = "editor";
inline constexpr std::string_view working = "working";
inline constexpr std::string_view finished = "finished";
inline constexpr std::string_view settings = "settings";
} // namespace stage

} // namespace sorvane::channel::bridge
