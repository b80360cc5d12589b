#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Owns an xcb reply or event (they are malloc'ed by xcb).
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, XcbFree>;

// Requests on one xcb connection that several X11 services share: atoms, the active window, a
// window's class and process, and the compositor. Does not own the connection.
class X11Display {
public:
    X11Display(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // The atom of a name; XCB_ATOM_NONE when onlyIfExists and no client created it yet.
    xcb_atom_t atom(std::string_view name, bool onlyIfExists = false) const;
    std::string atomName(xcb_atom_t atom) const;

    // _NET_ACTIVE_WINDOW of the root window.
    std::optional<xcb_window_t> activeWindow() const;
    // WM_CLASS: the instance and the class name.
    std::vector<std::string> windowClass(xcb_window_t window) const;
    // _NET_WM_PID.
    std::optional<std::int64_t> windowProcess(xcb_window_t window) const;
    bool windowViewable(xcb_window_t window) const;
    // Who asks for an activation: an application answering the user's input at a time, or a
    // pager (which window managers obey without focus-stealing checks).
    enum class ActivationSource : std::uint32_t { application = 1, pager = 2 };
    // Asks the window manager to activate the window (_NET_ACTIVE_WINDOW).
    void activate(xcb_window_t window, ActivationSource source = ActivationSource::pager,
                  xcb_timestamp_t time = XCB_CURRENT_TIME) const;
    // True when a compositing manager owns _NET_WM_CM_S0.
    bool compositing() const;
    // The raw bytes of a property (at most maxBytes), with its type.
    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::uint8_t format = 0;
        std::string bytes;
    };
    std::optional<Property> property(xcb_window_t window, xcb_atom_t name, std::uint32_t maxBytes = 1 << 16) const;

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    mutable std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

// A connection of sorvane's own to the X server (listening to raw input, reading the
// clipboard), apart from Qt's so that its events never reach Qt and waits never run Qt's loop.
class X11Connection {
public:
    // Connects to $DISPLAY; nothing when that fails.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    X11Display& display() { return display_; }
    xcb_connection_t* connection() const { return display_.connection(); }
    int fd() const { return xcb_get_file_descriptor(display_.connection()); }

private:
    X11Connection(xcb_connection_t* connection, xcb_window_t root) : display_(connection, root) {}
    X11Display display_;
};

// The first root window of a connection.
xcb_window_t firstRoot(xcb_connection_t* connection);

} // namespace sorvane
