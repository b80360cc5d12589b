/*
 * Implements the window system interface for X11 by forwarding window queries and activation to
 * X11Display, shaping which parts of a Qt window take input through the Shape extension, setting
 * KWin's blur region property, and turning raw pointer presses from X11RawInput into Press values.
 * The constructor checks once whether the Shape extension is present, and setInputRegion does
 * nothing without it. Both region setters convert Qt's logical rectangles to device pixels first,
 * then flush the connection so the change is sent without waiting for later requests.
 */
#include "shell/x11/x11_window_system.h"

#include "shell/x11/x11_raw_input.h"

#include <QCursor>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>

#include <cmath>

namespace sorvane {

namespace {

// The region's rectangles in device pixels of the window.
std::vector<xcb_rectangle_t> deviceRectangles(const QWidget& window, const QRegion& region)
{
    // Edges, not sizes, are rounded, so rectangles that touch in logical units still touch: at
    // ratio 1.5 a rect at x 1 of width 1 spans 1.5 to 3, rounding to 2 and 3 for width 1, and a
    // neighbour starting at 2 begins at 3.
    double ratio = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> out;
    for (const QRect& r : region) {
        auto x0 = std::lround(r.x() * ratio);
        auto y0 = std::lround(r.y() * ratio);
        auto x1 = std::lround((r.x() + r.width()) * ratio);
        auto y1 = std::lround((r.y() + r.height()) * ratio);
        out.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                       static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
    }
    return out;
}

// Ties the raw input subscription's lifetime to the watch that watchPresses returns.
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
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(display_.connection(), &xcb_shape_id);
    shapeAvailable_ = shape && shape->present;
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
    // Windows that are not viewable are left as they are.
    if (display_.windowViewable(id))
        display_.activate(id);
}

void X11WindowSystem::setInputRegion(QWidget& window, const std::optional<QRegion>& region)
{
    if (!shapeAvailable_)
        return;
    auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = display_.connection();
    if (!region) {
        // No input shape: the whole window takes input again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    } else {
        // An empty region yields zero rectangles, which leaves the window taking no input at all.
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
    // False tells the caller that no blur was applied, either because KWin's atom does not exist
    // or because nothing composites.
    if (blur == XCB_ATOM_NONE || !display_.compositing())
        return false;
    auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* c = display_.connection();
    if (!region) {
        xcb_delete_property(c, id, blur);
    } else {
        std::vector<std::uint32_t> values;
        for (const auto& r : deviceRectangles(window, *region))
            values.insert(values.end(), {std::uint32_t(r.x), std::uint32_t(r.y), r.width, r.height});
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }
    xcb_flush(c);
    // True even when the property was only deleted.
    return true;
}

bool X11WindowSystem::compositing() const
{
    return display_.compositing();
}

std::unique_ptr<WindowSystem::PressWatch> X11WindowSystem::watchPresses(std::function<void(Press)> onPress)
{
    // Without raw input there is nothing to watch, and callers get null.
    if (!rawInput_)
        return nullptr;
    // The press position is read from Qt's cursor when the callback runs, not taken from the raw
    // event.
    auto subscription = rawInput_->subscribe([onPress = std::move(onPress)](const X11RawInput::Press& raw) {
        // Qt's own pointer position is in its logical coordinates, as the palette's frame is.
        onPress(Press{raw.button, QCursor::pos(), raw.time});
    });
    return std::make_unique<RawPressWatch>(std::move(subscription));
}

} // namespace sorvane
