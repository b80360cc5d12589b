/*
 * Tests the X11 global shortcut service on Qt's own X connection. The fixture installs the service
 * as a native event filter on Qt's event dispatcher so the server's key events reach it. It also
 * counts triggers and keeps the letter the service hands to its store callback. Keys are pressed
 * with xdotool, or with XTEST by raw key code once the mapping itself is changed, and each check
 * waits on the event loop for the trigger or for its absence.
 */
#include "shell/desktop/x11/x11_shortcut_service.h"

#include "x11_session.h"

#include <QAbstractEventDispatcher>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace sorvane {
namespace {

using test::processFor;
using test::processUntil;
using test::xdotool;

// The shortcut service on Qt's connection with its event filter installed, counting triggers.
class ShortcutFixture : public testing::Test {
protected:
    // No stored key is given; the first test shows that registering without a key then yields C.
    ShortcutFixture() : service_(test::qtDisplay(), std::nullopt, [this](const std::string& key) { stored_ = key; })
    {
        // Without this filter, the grabbed key events Qt receives would never be passed to the
        // service.
        QAbstractEventDispatcher::instance()->installNativeEventFilter(&service_);
        service_.setOnTrigger([this] { ++fired_; });
    }

    // Presses the keys and tells whether the shortcut fired.
    bool fires(const std::string& keys)
    {
        int before = fired_;
        xdotool({"key", keys});
        // A firing is awaited for up to 1500 ms and counts as soon as the counter rises.
        if (processUntil([&] { return fired_ > before; }, 1500))
            return true;
        return false;
    }
    bool staysQuiet(const std::string& keys)
    {
        int before = fired_;
        xdotool({"key", keys});
        // Silence can only be shown by waiting: 300 ms with no rise in the counter.
        processFor(300);
        return fired_ == before;
    }

    X11ShortcutService service_;
    int fired_ = 0;
    std::string stored_;
};

TEST_F(ShortcutFixture, FiresWhateverTheLockKeysButNeverWithoutAlt)
{
    ASSERT_TRUE(service_.registerKey(std::nullopt));
    EXPECT_EQ(service_.status(), "Ctrl+Alt+C registered");
    EXPECT_EQ(stored_, "C");
    EXPECT_TRUE(fires("ctrl+alt+c"));
    // Both modifiers are required: each one alone, or both with another letter, must stay quiet.
    EXPECT_TRUE(staysQuiet("ctrl+c"));
    EXPECT_TRUE(staysQuiet("alt+c"));
    EXPECT_TRUE(staysQuiet("ctrl+alt+x"));
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        // Each lock is turned on, checked and turned off again, so the grab has to match with the
        // lock modifier set and later checks start unlocked.
        xdotool({"key", lock});
        EXPECT_TRUE(fires("ctrl+alt+c")) << lock;
        xdotool({"key", lock});
    }
    // Both locks at once, then both toggled back.
    xdotool({"key", "Caps_Lock", "Num_Lock"});
    EXPECT_TRUE(fires("ctrl+alt+c")) << "both locks";
    xdotool({"key", "Caps_Lock", "Num_Lock"});
}

TEST_F(ShortcutFixture, SwitchingTheKeyReleasesTheOldChord)
{
    ASSERT_TRUE(service_.registerKey(std::string("C")));
    // Switching from C to K must release the C chord, as checked below.
    ASSERT_TRUE(service_.registerKey(std::string("K")));
    EXPECT_EQ(service_.key(), "K");
    EXPECT_EQ(stored_, "K");
    EXPECT_TRUE(fires("ctrl+alt+k"));
    EXPECT_TRUE(staysQuiet("ctrl+alt+c"));
    // Registering the current key again changes nothing; a letter not offered is refused.
    EXPECT_TRUE(service_.registerKey(std::string("K")));
    // Z is refused and the status still names K.
    EXPECT_FALSE(service_.registerKey(std::string("Z")));
    EXPECT_EQ(service_.status(), "Ctrl+Alt+K registered");
}

TEST_F(ShortcutFixture, AKeyAnotherProgramHoldsKeepsThePreviousShortcut)
{
    ASSERT_TRUE(service_.registerKey(std::string("C")));
    // Another client grabs Ctrl+Alt+X first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    // A second client on the same display, taken from DISPLAY.
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    // The first keycode for keysym x; XcbPtr owns the returned list.
    XcbPtr<xcb_keycode_t> x(xcb_key_symbols_get_keycode(symbols, 'x'));
    xcb_key_symbols_free(symbols);
    // The checked grab with request_check makes a failure show up here as an error rather than
    // later as an event.
    XcbPtr<xcb_generic_error_t> error{
        xcb_request_check(other, xcb_grab_key_checked(other, 1, firstRoot(other), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      x.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))};
    ASSERT_FALSE(error);

    // The service's own grab of the held chord fails; its status carries the server's error code,
    // and both the key and the stored letter stay C.
    EXPECT_FALSE(service_.registerKey(std::string("X")));
    EXPECT_EQ(service_.status(), "Ctrl+Alt+X unavailable (10). Choose another shortcut; the tray icon still works.");
    EXPECT_EQ(service_.key(), "C");
    EXPECT_EQ(stored_, "C");
    EXPECT_TRUE(fires("ctrl+alt+c")) << "the previous shortcut still works";
    // Closing the other client drops its grab.
    xcb_disconnect(other);
}

TEST_F(ShortcutFixture, FollowsTheLetterToItsNewKeyAfterAMappingChange)
{
    ASSERT_TRUE(service_.registerKey(std::string("C")));
    xcb_connection_t* c = test::qtDisplay().connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The mapping of every key code, to find the letter and an unused code.
    std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbPtr<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
    ASSERT_TRUE(mapping);
    std::uint8_t perCode = mapping->keysyms_per_keycode;
    // The keysyms come as perCode entries per code, with code i's first at i * perCode.
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    xcb_keycode_t oldCode = 0;
    xcb_keycode_t freeCode = 0;
    for (int i = 0; i < count; ++i) {
        bool empty = true;
        for (int j = 0; j < perCode; ++j)
            empty = empty && syms[i * perCode + j] == 0;
        auto code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
        // The lowercase keysym in the first column marks the letter's current code; Latin-1
        // keysyms equal their character codes.
        if (syms[i * perCode] == 'c')
            oldCode = code;
        // The first code above 8 with no symbol at all becomes the target.
        if (empty && !freeCode && code > 8)
            freeCode = code;
    }
    ASSERT_TRUE(oldCode && freeCode);
    // Move "c" to the unused code and leave its old one without a symbol.
    std::vector<xcb_keysym_t> moved(perCode, 0);
    // The new code gets c and C in its first two columns; the old one is cleared.
    moved[0] = 'c';
    moved[1] = 'C';
    std::vector<xcb_keysym_t> none(perCode, 0);
    xcb_change_keyboard_mapping(c, 1, freeCode, perCode, moved.data());
    xcb_change_keyboard_mapping(c, 1, oldCode, perCode, none.data());
    xcb_flush(c);
    // The wait lets the mapping change reach the service before any press.
    processFor(300);

    // Presses go through XTEST by key code, not by name, so the old code can still be pressed
    // though no symbol maps to it anymore; the two modifiers are pressed first and released last.
    auto press = [&](xcb_keycode_t code) {
        int before = fired_;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        XcbPtr<xcb_keycode_t> control(xcb_key_symbols_get_keycode(symbols, 0xffe3));
        XcbPtr<xcb_keycode_t> alt(xcb_key_symbols_get_keycode(symbols, 0xffe9));
        xcb_key_symbols_free(symbols);
        for (auto [type, key] : {std::pair<std::uint8_t, xcb_keycode_t>{XCB_KEY_PRESS, control.get()[0]},
                                 {XCB_KEY_PRESS, alt.get()[0]},
                                 {XCB_KEY_PRESS, code},
                                 {XCB_KEY_RELEASE, code},
                                 {XCB_KEY_RELEASE, alt.get()[0]},
                                 {XCB_KEY_RELEASE, control.get()[0]}})
            xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        return processUntil([&] { return fired_ > before; }, 1000);
    };
    EXPECT_TRUE(press(freeCode)) << "the letter's new key does not fire";
    // The old code, now without a symbol, must not fire, and the status stays unchanged.
    EXPECT_FALSE(press(oldCode)) << "the letter's old key still fires";
    EXPECT_EQ(service_.status(), "Ctrl+Alt+C registered");
}

} // namespace
} // namespace sorvane
