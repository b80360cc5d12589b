#pragma once

#include "shell/desktop/x11/x11_display.h"

#include <functional>
#include <list>
#include <memory>

class QSocketNotifier;

namespace sorvane {

// Raw pointer button presses from XInput 2.2, on the root window of a connection of sorvane's
// own: listen-only (never a grab, so every click still reaches its window), translated through
// the pointer mapping, with Shift from a pointer query. Events are selected only while someone
// subscribes.
class X11RawInput {
public:
    struct Press {
        int button = 0; // logical: 1 left, 2 middle, 3 right
        bool shift = false;
        std::uint32_t time = 0; // the server's time of the press
    };
    class Subscription;

    // Nothing when the X server has no XInput 2.2.
    static std::shared_ptr<X11RawInput> open();
    ~X11RawInput();

    // Presses already queued when this is called are not delivered to the new subscriber.
    std::unique_ptr<Subscription> subscribe(std::function<void(const Press&)> onPress);

private:
    struct Subscriber {
        std::function<void(const Press&)> onPress;
    };
    X11RawInput(std::unique_ptr<X11Connection> connection, std::uint8_t opcode);
    void select(bool on);
    void drain();
    void dispatch(xcb_generic_event_t* event);
    void refreshMapping();
    void unsubscribe(std::list<Subscriber>::iterator subscriber);

    std::unique_ptr<X11Connection> connection_;
    std::uint8_t opcode_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::uint8_t> mapping_;
    std::list<Subscriber> subscribers_;
    bool selected_ = false;
};

class X11RawInput::Subscription {
public:
    Subscription(X11RawInput& input, std::list<Subscriber>::iterator subscriber)
        : input_(input), subscriber_(subscriber)
    {
    }
    ~Subscription() { input_.unsubscribe(subscriber_); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    X11RawInput& input_;
    std::list<Subscriber>::iterator subscriber_;
};

} // namespace sorvane
