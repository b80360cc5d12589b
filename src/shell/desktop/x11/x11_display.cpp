/*
 * Runs blocking queries over one xcb connection and root window that X11Display borrows: atom
 * names, raw window properties, the active window, a window's class, process and map state, and
 * whether a compositor runs. It also asks the window manager to activate a window.
 * X11Connection::open makes a separate connection, builds an X11Display over that connection's
 * first root, and disconnects in its destructor. Each query waits for its reply. A failed or
 * missing reply becomes XCB_ATOM_NONE, an empty value or nullopt rather than an error.
 */
#include "shell/desktop/x11/x11_display.h"

#include <cstring>

namespace sorvane {

xcb_window_t firstRoot(xcb_connection_t* connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // rem counts the screens left, so a server with no screens gives XCB_NONE.
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

xcb_atom_t X11Display::atom(std::string_view name, bool onlyIfExists) const
{
    // The std::less<> comparator lets a string_view be looked up without building a std::string.
    if (auto found = atoms_.find(name); found != atoms_.end())
        return found->second;
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, onlyIfExists, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Only real atoms are cached, so a name missed with onlyIfExists is asked for again next time.
    if (atom != XCB_ATOM_NONE)
        atoms_.emplace(std::string(name), atom);
    return atom;
}

std::string X11Display::atomName(xcb_atom_t atom) const
{
    XcbPtr<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::optional<X11Display::Property> X11Display::property(xcb_window_t window, xcb_atom_t name,
                                                         std::uint32_t maxBytes) const
{
    // The length is counted in 32-bit units: the default 65536 bytes asks for 16384 units, and
    // longer values come back cut short. Delete is 0, so the property stays on the window.
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, maxBytes / 4),
        nullptr));
    // A type of None means the window has no such property.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return Property{reply->type, reply->format,
                    std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), length)};
}

std::optional<xcb_window_t> X11Display::activeWindow() const
{
    auto value = property(root_, atom("_NET_ACTIVE_WINDOW"));
    // Needs at least one 32-bit item. A missing or differently shaped property gives nothing.
    if (!value || value->format != 32 || value->bytes.size() < 4)
        return std::nullopt;
    xcb_window_t window = 0;
    std::memcpy(&window, value->bytes.data(), 4);
    // A value of None (0) means no window is active.
    if (window == XCB_NONE)
        return std::nullopt;
    return window;
}

std::vector<std::string> X11Display::windowClass(xcb_window_t window) const
{
    std::vector<std::string> names;
    auto value = property(window, XCB_ATOM_WM_CLASS);
    if (!value)
        return names;
    // Two NUL-terminated strings: the instance, then the class.
    std::string_view bytes = value->bytes;
    // Worked trace: "xterm\0XTerm\0" gives "xterm", then "XTerm", then stops on the empty rest. A
    // final piece without NUL is taken whole. Empty pieces between two NULs are kept.
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\0');
        names.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return names;
}

std::optional<std::int64_t> X11Display::windowProcess(xcb_window_t window) const
{
    auto value = property(window, atom("_NET_WM_PID"));
    if (!value || value->format != 32 || value->bytes.size() < 4)
        return std::nullopt;
    std::uint32_t pid = 0;
    std::memcpy(&pid, value->bytes.data(), 4);
    return pid;
}

bool X11Display::windowViewable(xcb_window_t window) const
{
    XcbPtr<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // An unmapped window, a mapped window with an unmapped ancestor, or a failed query all give
    // false.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void X11Display::activate(xcb_window_t window, ActivationSource source, xcb_timestamp_t time) const
{
    // Zero-filled, so the unused data slots go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = static_cast<std::uint32_t>(source);
    message.data.data32[1] = time;
    if (source == ActivationSource::application)
        message.data.data32[2] = activeWindow().value_or(XCB_NONE);
    // The event goes to the root with the substructure masks so that the window manager, which
    // selects redirect on the root, receives it.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, and this one has no reply to force them out.
    xcb_flush(connection_);
}

bool X11Display::compositing() const
{
    // The atom is created if missing. Only screen 0's selection is checked.
    xcb_atom_t selection = atom("_NET_WM_CM_S0");
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

std::unique_ptr<X11Connection> X11Connection::open()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, firstRoot(connection)));
}

X11Connection::~X11Connection()
{
    // X11Display never closes the connection, so X11Connection is its only owner.
    xcb_disconnect(display_.connection());
}

} // namespace sorvane
