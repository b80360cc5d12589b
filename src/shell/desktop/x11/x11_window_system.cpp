/*
 * Implements the desktop window queries and actions over Qt's xcb connection through X11Display,
 * and also tracks drags and pointer presses. The constructor probes SHAPE and XFixes once: SHAPE
 * decides whether setInputRegion does anything, and XFixes decides whether the event filter counts
 * drags. dragsStarted only grows if that filter is installed on Qt's dispatcher. noteUserTime
 * stores a press time that activateOwn uses up once, stamping it on the window before asking for
 * activation. Both region setters turn logical QRegion rectangles into device pixels through
 * deviceRectangles.
 */
#include "shell/desktop/x11/x11_window_system.h"

#include "shell/desktop/x11/x11_raw_input.h"

#include <QCursor>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <utility>

namespace sorvane {

namespace {

// The region's rectangles in device pixels of the window.
std::vector<xcb_rectangle_t> deviceRectangles(const QWidget& window, const QRegion& region)
{
    // Each edge is scaled and rounded on its own, and the size is taken from the rounded edges, so
    // neighbouring rectangles stay touching. At ratio 1.5, x=1 width 1 gives x0=lround(1.5)=2 and
    // x1=lround(3.0)=3, so the width is 1; the next rectangle from x=2 starts at 3.
    double ratio = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> out;
    for (const QRect& r : region) {
        auto x0 = std::lround(r.x() * ratio);
        auto y0 = std::lround(r.y() * ratio);
        auto x1 = std::lround((r.x() + r.width()) * ratio);
        auto y1 = std::lround((r.y() + r.height()) * ratio);
        // X rectangles hold a signed 16-bit position and an unsigned 16-bit size.
        out.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                       static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
    }
    return out;
}

// Holds the raw-input subscription and nothing else, so the subscription lives exactly as long as
// the watch the caller keeps.
class RawPressWatch : public WindowSystem::PressWatch {
public:
    explicit RawPressWatch(std::unique_ptr<X11RawInput::Subscription> subscription)
        : subscription_(std::move(subscription))
    {
    }

private:
    std::unique_ptr<X11RawInput::Subscription> subscription_;
};

} // namespace

X11WindowSystem::X11WindowSystem(X11Display display, std::shared_ptr<X11RawInput> rawInput)
    : display_(display), rawInput_(std::move(rawInput))
{
    // A null reply or an absent extension leaves shapeAvailable_ false, and setInputRegion then
    // does nothing.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(display_.connection(), &xcb_shape_id);
    shapeAvailable_ = shape && shape->present;
    // Drags are seen through XFixes' report of each new owner of XdndSelection.
    xcb_connection_t* c = display_.connection();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes needs the client to announce its version before other requests. If this
        // synchronous reply fails, xfixesEvent_ stays 0 and nativeEventFilter passes every event
        // on.
        XcbPtr<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        if (version) {
            // This is the extension's base event code; selection notifications arrive as
            // first_event + XCB_XFIXES_SELECTION_NOTIFY.
            xfixesEvent_ = xfixes->first_event;
            dndSelection_ = display_.atom("XdndSelection");
            // Only owner changes are selected. The flush sends the request now instead of with
            // Qt's next write.
            xcb_xfixes_select_selection_input(c, display_.root(), dndSelection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
            xcb_flush(c);
        }
    }
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Without XFixes, or for events of any other kind, false leaves the event to Qt.
    if (xfixesEvent_ == 0 || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit of response_type marks events delivered by SendEvent; masking it off lets those
    // count as well.
    if ((event->response_type & 0x7f) != xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != dndSelection_)
        return false;
    // Releases (owner None) are consumed but not counted. Returning true keeps every XdndSelection
    // notification away from Qt.
    if (notify->owner != XCB_NONE)
        ++dragsStarted_;
    return true;
}

bool X11WindowSystem::buttonHeld() const
{
    xcb_connection_t* c = display_.connection();
    // This is a synchronous round trip. A failed reply reads as no button held, and only buttons 1
    // to 3 are looked at.
    XcbPtr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, display_.root()), nullptr));
    constexpr std::uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    return pointer && (pointer->mask & buttons) != 0;
}

X11WindowSystem::~X11WindowSystem() = default;

std::optional<WindowSystem::WindowId> X11WindowSystem::activeWindow() const
{
    return display_.activeWindow();
}

std::vector<std::string> X11WindowSystem::windowClasses(WindowId window) const
{
    return display_.windowClass(static_cast<xcb_window_t>(window));
}

std::optional<std::int64_t> X11WindowSystem::windowProcess(WindowId window) const
{
    return display_.windowProcess(static_cast<xcb_window_t>(window));
}

void X11WindowSystem::activate(WindowId window)
{
    auto id = static_cast<xcb_window_t>(window);
    // A window that is not viewable, for example unmapped or gone, is left alone without any
    // error.
    if (display_.windowViewable(id))
        display_.activate(id);
}

bool X11WindowSystem::activateOwn(QWidget& window)
{
    // With no press time noted (0), nothing is sent and false tells the caller the window was not
    // activated.
    if (userTime_ == 0)
        return false;
    // exchange resets userTime_ to 0, so a second call without a new noteUserTime returns false.
    std::uint32_t time = std::exchange(userTime_, 0);
    auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = display_.connection();
    // The window's last user interaction is the key press that opened it: window managers that
    // prevent focus stealing compare it with the active window's.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, display_.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &time);
    display_.activate(id, X11Display::ActivationSource::application, time);
    return true;
}

void X11WindowSystem::setInputRegion(QWidget& window, const std::optional<QRegion>& region)
{
    // Without SHAPE, the whole window keeps taking input whatever region is asked for.
    if (!shapeAvailable_)
        return;
    auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = display_.connection();
    if (!region) {
        // No input shape: the whole window takes input again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    } else {
        // An empty region gives zero rectangles, which sets an empty input shape, so clicks
        // anywhere on the window go through it.
        auto rectangles = deviceRectangles(window, *region);
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    }
    xcb_flush(c);
}

bool X11WindowSystem::setBlurRegion(QWidget& window, const std::optional<QRegion>& region)
{
    // KWin announces the property by creating its atom; without KWin there is no blur.
    xcb_atom_t blur = display_.atom("_KDE_NET_WM_BLUR_BEHIND_REGION", true);
    // Blur needs both the announced atom and a running compositor. In every other case false
    // reports that there is no blur and the window is left unchanged.
    if (blur == XCB_ATOM_NONE || !display_.compositing())
        return false;
    auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = display_.connection();
    if (!region) {
        // Deleting the property takes blur off the whole window.
        xcb_delete_property(c, id, blur);
    } else {
        // The property is a flat CARDINAL list of x, y, width and height for each rectangle in
        // device pixels, so two rectangles give 8 values.
        std::vector<std::uint32_t> values;
        for (const auto& r : deviceRectangles(window, *region))
            values.insert(values.end(), {std::uint32_t(r.x), std::uint32_t(r.y), r.width, r.height});
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }
    xcb_flush(c);
    return true;
}

bool X11WindowSystem::compositing() const
{
    return display_.compositing();
}

std::unique_ptr<WindowSystem::PressWatch> X11WindowSystem::watchPresses(std::function<void(Press)> onPress)
{
    // Without raw input the caller gets no watch (null), and presses elsewhere go unseen.
    if (!rawInput_)
        return nullptr;
    auto subscription = rawInput_->subscribe([onPress = std::move(onPress)](const X11RawInput::Press& raw) {
        // Qt's own pointer position is in its logical coordinates, as the palette's frame is.
        onPress(Press{raw.button, QCursor::pos(), raw.time});
    });
    // Dropping the returned watch drops the subscription along with it.
    return std::make_unique<RawPressWatch>(std::move(subscription));
}

} // namespace sorvane
