/*
 * Listens for XInput 2.2 raw button presses on a private X connection. open checks the extension.
 * The constructor loads the pointer mapping and watches the connection's socket so that drain runs
 * from Qt's loop. Subscribers live in a std::list, whose iterators stay valid as others are
 * erased; each Subscription holds one and unsubscribes on destruction. Raw presses are selected on
 * the root only while the list is non-empty. dispatch maps each press to a logical button, adds
 * Shift, and calls every current subscriber.
 */
#include "shell/desktop/x11/x11_raw_input.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

namespace sorvane {

std::shared_ptr<X11RawInput> X11RawInput::open()
{
    auto connection = X11Connection::open();
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->connection();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    // Returning here destroys the connection, which disconnects it.
    if (!extension || !extension->present)
        return nullptr;
    XcbPtr<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    // The server answers with the version it supports: 2.1 is refused, while 2.2, 2.3 or 3.0 pass.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return nullptr;
    return std::shared_ptr<X11RawInput>(new X11RawInput(std::move(connection), extension->major_opcode));
}

X11RawInput::X11RawInput(std::unique_ptr<X11Connection> connection, std::uint8_t opcode)
    : connection_(std::move(connection)), opcode_(opcode),
      notifier_(std::make_unique<QSocketNotifier>(connection_->fd(), QSocketNotifier::Read))
{
    // The mapping must be loaded before the first press is dispatched.
    refreshMapping();
    // Using notifier_ as the context disconnects this lambda when the notifier, a member, is
    // destroyed.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

X11RawInput::~X11RawInput() = default;

void X11RawInput::refreshMapping()
{
    xcb_connection_t* c = connection_->connection();
    XcbPtr<xcb_get_pointer_mapping_reply_t> reply(
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr));
    // On failure the previous mapping is kept. An empty mapping makes dispatch use physical
    // numbers as they are.
    if (!reply)
        return;
    const std::uint8_t* map = xcb_get_pointer_mapping_map(reply.get());
    mapping_.assign(map, map + xcb_get_pointer_mapping_map_length(reply.get()));
}

void X11RawInput::select(bool on)
{
    // Skips redundant select requests.
    if (selected_ == on)
        return;
    // The request's mask is a header followed by mask_len 32-bit words of bits. One word holds the
    // raw button press bit.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    // A zero mask deselects the events.
    mask.bits = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    xcb_input_xi_select_events(connection_->connection(), connection_->display().root(), 1, &mask.head);
    xcb_flush(connection_->connection());
    selected_ = on;
}

std::unique_ptr<X11RawInput::Subscription> X11RawInput::subscribe(std::function<void(const Press&)> onPress)
{
    if (selected_) {
        // A round trip puts every press the server has already sent in the queue; they belong to
        // the subscribers that were there before this one.
        xcb_connection_t* c = connection_->connection();
        // The reply is discarded; only the finished round trip matters.
        XcbPtr<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        drain();
    }
    subscribers_.push_back({std::move(onPress)});
    select(true);
    // The Subscription refers to this object and must be destroyed before it.
    return std::make_unique<Subscription>(*this, std::prev(subscribers_.end()));
}

void X11RawInput::unsubscribe(std::list<Subscriber>::iterator subscriber)
{
    subscribers_.erase(subscriber);
    // The last subscriber leaving stops the server from sending presses at all.
    if (subscribers_.empty())
        select(false);
}

void X11RawInput::drain()
{
    // Events xcb has already read into its own queue do not make the socket readable again, so the
    // loop takes everything until the queue is empty.
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->connection())})
        dispatch(event.get());
}

void X11RawInput::dispatch(xcb_generic_event_t* event)
{
    // The high bit marks events sent by SendEvent and is masked off.
    std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_POINTER)
            refreshMapping();
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return;
    auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
    Press press;
    press.time = raw->time;
    // Raw events carry the physical button; the pointer mapping gives the logical one.
    std::uint32_t physical = raw->detail;
    // Entry i of the mapping is the logical button for physical i+1. With a left-handed [3,2,1],
    // physical 1 becomes 3. Numbers outside the mapping pass through unchanged.
    press.button = physical >= 1 && physical <= mapping_.size() ? mapping_[physical - 1] : int(physical);
    xcb_connection_t* c = connection_->connection();
    // A round trip per press: Shift is the state when the query is answered. A failed query counts
    // as no Shift.
    XcbPtr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->display().root()), nullptr));
    press.shift = pointer && (pointer->mask & XCB_KEY_BUT_MASK_SHIFT);
    // Subscribers may come and go while being called: call the ones there were at the press.
    std::vector<std::function<void(const Press&)>> callbacks;
    for (const auto& subscriber : subscribers_)
        callbacks.push_back(subscriber.onPress);
    for (const auto& callback : callbacks)
        callback(press);
}

} // namespace sorvane
