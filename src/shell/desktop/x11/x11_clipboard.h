#pragma once

#include "shell/desktop/x11/x11_display.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace sorvane {

// The CLIPBOARD selection over a connection of sorvane's own: reading every target of the
// current owner (incremental transfers included), watching for a new owner (XFixes), and owning
// the selection with a saved content so that a clipboard borrowed for the copy request is given
// back exactly: the same targets with the same types and bytes. Waits never run Qt's event loop;
// requests for the content this connection owns are answered while waiting and afterwards.
class X11Clipboard {
public:
    using Clock = std::chrono::steady_clock;

    struct Target {
        std::string name;
        xcb_atom_t type = XCB_ATOM_NONE;
        std::uint8_t format = 8;
        std::string bytes;
    };
    // Empty when the clipboard had no owner.
    using Content = std::vector<Target>;

    // Nothing when the display cannot be reached or has no XFixes.
    static std::unique_ptr<X11Clipboard> open();
    ~X11Clipboard();

    X11Display& display() { return connection_->display(); }
    xcb_window_t owner();
    bool ownedHere() { return owner() == window_; }
    // The content this connection owns now (valid while ownedHere()).
    const Content& ownContent() const { return content_; }

    // Every target of the current owner with its bytes; nothing when the owner does not answer
    // before the deadline.
    std::optional<Content> save(Clock::time_point deadline);
    // One target of the current owner; nothing when it is not offered or not in time.
    std::optional<std::string> read(const std::string& target, Clock::time_point deadline);

    // Starts reporting changes of owner, then waits for one by another client; returns the
    // server time of the change.
    void watchOwner();
    std::optional<xcb_timestamp_t> waitForNewOwner(Clock::time_point deadline);

    // Owns the clipboard with the content from `time` on (an empty content gives the selection
    // up, as when it had no owner before).
    void own(Content content, xcb_timestamp_t time);

    // For `watch` from now on, the first new owner that offers a list of files (a file manager
    // answering a copy request after it was given up on) has the clipboard taken back: `content`
    // is owned again. Ends with stopRestoring() or the next save().
    void restoreOnLateOwner(Content content, Clock::duration watch);
    void stopRestoring() { late_.reset(); }
    bool restoring() const { return late_.has_value(); }

    // When this connection owns a content and a clipboard manager runs (the CLIPBOARD_MANAGER
    // selection has an owner), asks it to keep the content (SAVE_TARGETS) and serves it until the
    // manager has taken it or the deadline passes. True when the manager confirmed it.
    bool handToManager(Clock::time_point deadline);

private:
    explicit X11Clipboard(std::unique_ptr<X11Connection> connection, std::uint8_t xfixesEvent);
    // Handles events until `done` holds or the deadline passes.
    bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline);
    void drain();
    void handle(xcb_generic_event_t* event);
    void answer(const xcb_selection_request_event_t& request);
    // Writes one target of the owned content into a requestor's property; false when it has none.
    bool serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    // Writes the next piece of an incremental transfer once the requestor deleted the last one.
    void continueTransfer(xcb_window_t requestor, xcb_atom_t property);
    void takeBackFromLateOwner(xcb_timestamp_t time);
    std::optional<std::string> transfer(xcb_atom_t target, Clock::time_point deadline, xcb_atom_t* type,
                                        std::uint8_t* format);

    std::unique_ptr<X11Connection> connection_;
    std::uint8_t xfixesEvent_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_;
    xcb_atom_t property_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Content content_;
    xcb_timestamp_t ownedSince_ = 0;
    // Filled by events as they arrive.
    std::optional<xcb_selection_notify_event_t> notified_;
    bool propertyChanged_ = false;
    std::optional<xcb_timestamp_t> newOwner_;
    // Outgoing incremental transfers of an owned content, by requestor window and property.
    struct Outgoing {
        std::string bytes;
        xcb_atom_t type;
        std::uint8_t format;
        std::size_t sent = 0;
        bool finished = false; // the closing empty piece is written
        Clock::time_point started;
    };
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Outgoing> outgoing_;
    struct Late {
        Content content;
        Clock::time_point until;
    };
    std::optional<Late> late_;
    std::optional<xcb_selection_notify_event_t> managerAnswer_;
};

} // namespace sorvane
