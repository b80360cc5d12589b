/*
 * Reads, owns and serves the X CLIPBOARD selection over its own XCB connection through a hidden
 * input-only window. Reading sends ConvertSelection into property_ and waits in waitUntil, which
 * drains events into handle; handle records replies, property changes and new owners in notified_,
 * propertyChanged_, managerAnswer_ and newOwner_, the flags that the waits test. Owning keeps
 * content_ and answers SelectionRequest events through answer and serve, sending large targets in
 * pieces tracked in outgoing_ and written by continueTransfer. While late_ is set, an XFixes owner
 * change can take the clipboard back, and a socket notifier drains events between calls.
 */
#include "shell/desktop/x11/x11_clipboard.h"

#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

#include <poll.h>

namespace sorvane {

namespace {

// Targets that describe the selection rather than hold its content.
constexpr std::string_view metaTargets[] = {"TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
                                            "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};
// A length large enough that one GetProperty returns a whole property.
constexpr std::uint32_t wholeProperty = 0x1fffffff; // in 32-bit units
// The size of each piece of an incremental transfer, well below any server's request limit.
constexpr std::size_t piece = 256 * 1024;
// An incremental transfer whose requestor stopped reading is given up after this long.
constexpr auto transferLimit = std::chrono::seconds(30);

// A linear search over the seven names above.
bool isMeta(std::string_view name)
{
    return std::find(std::begin(metaTargets), std::end(metaTargets), name) != std::end(metaTargets);
}

} // namespace

std::unique_ptr<X11Clipboard> X11Clipboard::open()
{
    auto connection = X11Connection::open();
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->connection();
    // first_event is the base code that handle adds to XCB_XFIXES_SELECTION_NOTIFY to recognise
    // XFixes events.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    // XFixes needs QueryVersion before any other of its requests; version 5.0 is asked for, and a
    // null reply means no usable extension.
    XcbPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version)
        return nullptr;
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(connection), xfixes->first_event));
}

X11Clipboard::X11Clipboard(std::unique_ptr<X11Connection> connection, std::uint8_t xfixesEvent)
    : connection_(std::move(connection)), xfixesEvent_(xfixesEvent)
{
    xcb_connection_t* c = connection_->connection();
    X11Display& display = connection_->display();
    clipboard_ = display.atom("CLIPBOARD");
    property_ = display.atom("SORVANE_CLIPBOARD");
    window_ = xcb_generate_id(c);
    const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    // A 1x1 input-only window that is never mapped serves as requestor for conversions and as
    // selection owner; PROPERTY_CHANGE makes incremental chunks written to it arrive as events.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
    xcb_flush(c);
    // Requests for an owned content are answered from the event loop between copy requests.
    notifier_ = std::make_unique<QSocketNotifier>(connection_->fd(), QSocketNotifier::Read);
    // When the socket turns readable while no wait runs, pending events go to handle, so requests
    // for owned content are answered from Qt's loop.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

X11Clipboard::~X11Clipboard()
{
    // What sorvane gave back to the clipboard outlives it where a clipboard manager runs.
    handToManager(Clock::now() + std::chrono::seconds(3));
    xcb_destroy_window(connection_->connection(), window_);
    xcb_flush(connection_->connection());
}

xcb_window_t X11Clipboard::owner()
{
    xcb_connection_t* c = connection_->connection();
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

void X11Clipboard::drain()
{
    // xcb_poll_for_event does not block; the loop ends when no event is queued.
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->connection())})
        handle(event.get());
}

bool X11Clipboard::waitUntil(const std::function<bool()>& done, Clock::time_point deadline)
{
    xcb_connection_t* c = connection_->connection();
    for (;;) {
        drain();
        if (done())
            return true;
        if (xcb_connection_has_error(c))
            return false;
        // Example: a deadline 250 ms away lets poll sleep up to 250 ms for the socket before the
        // loop drains again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{connection_->fd(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

void X11Clipboard::handle(xcb_generic_event_t* event)
{
    // The top bit marks an event sent with SendEvent; masking it lets a SelectionNotify from
    // another client count.
    std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // The reply to the SAVE_TARGETS request goes to managerAnswer_, and any other reply to
        // this window goes to notified_, which transfer waits for.
        if (notify->requestor == window_ && notify->selection == connection_->display().atom("CLIPBOARD_MANAGER"))
            managerAnswer_ = *notify;
        else if (notify->requestor == window_)
            notified_ = *notify;
    } else if (type == XCB_PROPERTY_NOTIFY) {
        auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // A new value on the own property signals the next incoming chunk; a delete on another
        // window may be a requestor taking a piece sent to it.
        if (change->window == window_ && change->atom == property_ && change->state == XCB_PROPERTY_NEW_VALUE)
            propertyChanged_ = true;
        else if (change->state == XCB_PROPERTY_DELETE)
            continueTransfer(change->window, change->atom);
    } else if (type == XCB_SELECTION_REQUEST) {
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
    } else if (type == XCB_SELECTION_CLEAR) {
        // Another client took the clipboard, so the owned content is dropped.
        if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == clipboard_)
            content_.clear();
    } else if (type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        auto* change = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        // Changes made by own() on this window and changes to no owner are ignored.
        if (change->selection == clipboard_ && change->owner != window_ && change->owner != XCB_NONE) {
            newOwner_ = change->timestamp;
            if (late_)
                takeBackFromLateOwner(change->timestamp);
        }
    }
}

bool X11Clipboard::serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
{
    xcb_connection_t* c = connection_->connection();
    X11Display& display = connection_->display();
    auto put = [&](xcb_atom_t type, std::uint8_t format, const std::string& bytes) {
        // The request length in 4-byte units turned into bytes, less 64 for the request header;
        // with the 1 MiB cap, a 2 MiB target goes in pieces and a 100 KiB one in a single request.
        std::size_t limit = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        if (bytes.size() > std::min(limit, 4 * piece)) {
            // Too large for one request: sent in pieces (INCR), each written once the requestor
            // has deleted the one before.
            auto now = Clock::now();
            // Transfers older than thirty seconds are dropped before a new one starts.
            std::erase_if(outgoing_, [&](const auto& entry) { return now - entry.second.started > transferLimit; });
            const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            // Selecting PropertyNotify on the requestor's window brings its deletes here, which
            // drive continueTransfer.
            xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, events);
            // A new transfer to the same window and property replaces one still under way.
            outgoing_[{requestor, property}] = Outgoing{bytes, type, format, 0, false, now};
            auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xffffffffu));
            // The INCR value is the total size as one 32-bit item, clamped for sizes above 4 GiB.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, display.atom("INCR"), 32, 1, &size);
            return true;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, format,
                            static_cast<std::uint32_t>(bytes.size() / (format / 8)), bytes.data());
        return true;
    };
    if (target == display.atom("TARGETS")) {
        // The answer to TARGETS names TARGETS, TIMESTAMP and every target of the content.
        std::vector<xcb_atom_t> atoms{display.atom("TARGETS"), display.atom("TIMESTAMP")};
        for (const auto& item : content_)
            atoms.push_back(display.atom(item.name));
        return put(XCB_ATOM_ATOM, 32,
                   std::string(reinterpret_cast<const char*>(atoms.data()), atoms.size() * sizeof(xcb_atom_t)));
    }
    if (target == display.atom("TIMESTAMP"))
        return put(XCB_ATOM_INTEGER, 32, std::string(reinterpret_cast<const char*>(&ownedSince_), 4));
    for (const auto& item : content_)
        if (display.atom(item.name) == target)
            return put(item.type, item.format, item.bytes);
    return false;
}

void X11Clipboard::answer(const xcb_selection_request_event_t& request)
{
    xcb_connection_t* c = connection_->connection();
    X11Display& display = connection_->display();
    // Clients older than the conventions name no property: the target's name stands for it.
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    // The reply starts as a refusal; property is set only once something was served.
    reply.property = XCB_NONE;
    // Requests for another selection, addressed to a different owner window, or arriving while no
    // content is held are refused.
    if (request.selection == clipboard_ && request.owner == window_ && !content_.empty()) {
        if (request.target == display.atom("MULTIPLE") && request.property != XCB_NONE) {
            // Several targets at once (clipboard managers ask so): pairs of target and property
            // on the requestor; a pair that cannot be served has its property set to None.
            XcbPtr<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
                c, xcb_get_property(c, 0, request.requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty),
                nullptr));
            // The pair list is read without deleting it and must hold 32-bit atoms.
            if (pairs && pairs->format == 32) {
                auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(pairs.get()));
                auto count = static_cast<std::size_t>(xcb_get_property_value_length(pairs.get())) / 4;
                std::vector<xcb_atom_t> answered(atoms, atoms + count);
                // With an odd count the last atom has no partner and is left as it is.
                for (std::size_t i = 0; i + 1 < answered.size(); i += 2)
                    if (answered[i + 1] == XCB_NONE || !serve(request.requestor, answered[i], answered[i + 1]))
                        answered[i + 1] = XCB_NONE;
                // The pair list is written back with refused pairs set to None, keeping the type
                // the requestor gave it.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, pairs->type, 32,
                                    static_cast<std::uint32_t>(answered.size()), answered.data());
                reply.property = property;
            }
        } else if (serve(request.requestor, request.target, property)) {
            reply.property = property;
        }
    }
    // Sent to the requestor window with an empty event mask, which delivers it to the client that
    // created that window.
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(c);
}

void X11Clipboard::continueTransfer(xcb_window_t requestor, xcb_atom_t property)
{
    // Deletes that belong to no outgoing transfer are ignored.
    auto found = outgoing_.find({requestor, property});
    if (found == outgoing_.end())
        return;
    xcb_connection_t* c = connection_->connection();
    Outgoing& transfer = found->second;
    if (transfer.finished) {
        // The requestor deleted the closing empty piece: done.
        const std::uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, none);
        outgoing_.erase(found);
        xcb_flush(c);
        return;
    }
    std::size_t unit = transfer.format / 8;
    // A piece is a whole number of items: at format 32, 256 KiB stays 262144 bytes; the last piece
    // takes what remains, and once all is sent the size is 0.
    std::size_t size = std::min(piece / unit * unit, transfer.bytes.size() - transfer.sent);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, transfer.format,
                        static_cast<std::uint32_t>(size / unit), transfer.bytes.data() + transfer.sent);
    transfer.sent += size;
    // The zero-length piece closes the transfer; the requestor's next delete removes it from
    // outgoing_.
    transfer.finished = size == 0;
    xcb_flush(c);
}

std::optional<std::string> X11Clipboard::transfer(xcb_atom_t target, Clock::time_point deadline, xcb_atom_t* type,
                                                  std::uint8_t* format)
{
    xcb_connection_t* c = connection_->connection();
    // Clearing the last reply and deleting the property first keep an earlier answer from being
    // taken for this one.
    notified_.reset();
    xcb_delete_property(c, window_, property_);
    xcb_convert_selection(c, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c);
    if (!waitUntil([this] { return notified_.has_value(); }, deadline) || notified_->property == XCB_NONE)
        return std::nullopt;
    auto take = [&]() -> std::optional<X11Display::Property> {
        XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty), nullptr));
        if (!reply)
            return std::nullopt;
        auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        return X11Display::Property{reply->type, reply->format,
                                    std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), length)};
    };
    // Cleared before the first read deletes the INCR marker, so only chunks written afterwards
    // count.
    propertyChanged_ = false;
    auto first = take();
    if (!first)
        return std::nullopt;
    // Without INCR the whole value came at once.
    if (first->type != connection_->display().atom("INCR")) {
        *type = first->type;
        *format = first->format;
        return first->bytes;
    }
    // An incremental transfer: the owner writes each chunk once the previous one was deleted,
    // and ends with an empty one.
    std::string bytes;
    for (;;) {
        if (!waitUntil([this] { return propertyChanged_; }, deadline))
            return std::nullopt;
        propertyChanged_ = false;
        auto chunk = take();
        if (!chunk)
            return std::nullopt;
        // An empty chunk ends the transfer; its type and format are reported.
        if (chunk->bytes.empty()) {
            *type = chunk->type;
            *format = chunk->format;
            return bytes;
        }
        bytes += chunk->bytes;
    }
}

std::optional<std::string> X11Clipboard::read(const std::string& target, Clock::time_point deadline)
{
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 8;
    // The type and format found are not returned to the caller.
    return transfer(connection_->display().atom(target), deadline, &type, &format);
}

std::optional<X11Clipboard::Content> X11Clipboard::save(Clock::time_point deadline)
{
    // Each save ends a pending late restore.
    late_.reset();
    xcb_window_t current = owner();
    if (current == XCB_NONE)
        return Content{};
    // The content owned here is returned without converting to itself.
    if (current == window_)
        return content_;
    X11Display& display = connection_->display();
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 8;
    auto list = transfer(display.atom("TARGETS"), deadline, &type, &format);
    // TARGETS must come as 32-bit atoms; anything else counts as no answer.
    if (!list || format != 32)
        return std::nullopt;
    // The byte size divided by the atom size gives the count; trailing bytes of a partial atom are
    // dropped.
    std::vector<xcb_atom_t> atoms(list->size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), list->data(), atoms.size() * sizeof(xcb_atom_t));
    Content content;
    for (xcb_atom_t atom : atoms) {
        std::string name = display.atomName(atom);
        // Atoms without a name and targets that only describe the selection are skipped.
        if (name.empty() || isMeta(name))
            continue;
        Target target{name, XCB_ATOM_NONE, 8, {}};
        auto bytes = transfer(atom, deadline, &target.type, &target.format);
        // A deadline passed midway gives nothing rather than part of the content.
        if (Clock::now() >= deadline)
            return std::nullopt;
        // A target the owner lists but will not convert cannot be given back either.
        if (!bytes || target.format == 0)
            continue;
        target.bytes = std::move(*bytes);
        content.push_back(std::move(target));
    }
    return content;
}

void X11Clipboard::watchOwner()
{
    xcb_connection_t* c = connection_->connection();
    // Only changes of owner are reported, as events to this window.
    xcb_xfixes_select_selection_input(c, window_, clipboard_, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // A round trip brings in every change reported so far; only later ones count.
    XcbPtr<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    drain();
    // Cleared after the round trip, so only later owner changes satisfy waitForNewOwner.
    newOwner_.reset();
}

std::optional<xcb_timestamp_t> X11Clipboard::waitForNewOwner(Clock::time_point deadline)
{
    if (!waitUntil([this] { return newOwner_.has_value(); }, deadline))
        return std::nullopt;
    // The timestamp handle recorded, which a later change before this check overwrites.
    return newOwner_;
}

void X11Clipboard::own(Content content, xcb_timestamp_t time)
{
    xcb_connection_t* c = connection_->connection();
    content_ = std::move(content);
    ownedSince_ = time;
    // An empty content sets the owner to None, giving the selection up.
    xcb_set_selection_owner(c, content_.empty() ? XCB_NONE : window_, clipboard_, time);
    xcb_flush(c);
    // The server ignores an ownership change with a time older than the last one, so the owner is
    // checked and content not actually owned is dropped.
    if (!content_.empty() && owner() != window_)
        content_.clear();
}

void X11Clipboard::restoreOnLateOwner(Content content, Clock::duration watch)
{
    // The end of the watch is fixed now, not when an owner appears.
    late_ = Late{std::move(content), Clock::now() + watch};
}

void X11Clipboard::takeBackFromLateOwner(xcb_timestamp_t time)
{
    // late_ is cleared first, so only the first new owner after the call is considered, whatever
    // comes of it.
    Late late = std::move(*late_);
    late_.reset();
    if (Clock::now() >= late.until)
        return;
    // Only a list of files is the file manager's late answer; anything else the user copied
    // since is left alone.
    auto targets = read("TARGETS", Clock::now() + std::chrono::milliseconds(300));
    // An owner that does not list its targets within 300 ms keeps the clipboard.
    if (!targets)
        return;
    X11Display& display = connection_->display();
    std::vector<xcb_atom_t> atoms(targets->size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), targets->data(), atoms.size() * sizeof(xcb_atom_t));
    bool files = std::any_of(atoms.begin(), atoms.end(), [&](xcb_atom_t atom) {
        return atom == display.atom("text/uri-list") || atom == display.atom("x-special/gnome-copied-files");
    });
    if (files)
        own(std::move(late.content), time);
}

bool X11Clipboard::handToManager(Clock::time_point deadline)
{
    // Nothing to hand over unless this window still owns a content.
    if (content_.empty() || !ownedHere())
        return false;
    xcb_connection_t* c = connection_->connection();
    X11Display& display = connection_->display();
    xcb_atom_t manager = display.atom("CLIPBOARD_MANAGER");
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
    if (!reply || reply->owner == XCB_NONE)
        return false;
    // The targets to keep: every one of the content (the manager then asks for each).
    std::vector<xcb_atom_t> atoms;
    for (const auto& target : content_)
        atoms.push_back(display.atom(target.name));
    xcb_atom_t property = display.atom("SORVANE_SAVE_TARGETS");
    // The target list goes into a property on this window, which the SAVE_TARGETS conversion
    // names.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    managerAnswer_.reset();
    xcb_convert_selection(c, window_, manager, display.atom("SAVE_TARGETS"), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The manager's requests for the content are answered while waiting.
    if (!waitUntil([this] { return managerAnswer_.has_value(); }, deadline))
        return false;
    // Let pieces of incremental transfers still under way finish.
    waitUntil([this] { return outgoing_.empty(); }, deadline);
    // The manager confirms with the property named and refuses with None.
    return managerAnswer_->property != XCB_NONE;
}

} // namespace sorvane
