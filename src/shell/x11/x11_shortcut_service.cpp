/*
 * Registers a global Control+Alt+letter shortcut by grabbing the letter's key on the root window
 * once for each combination of CapsLock and NumLock, so the shortcut fires whichever locks are on.
 * registerKey checks the letter against allowedKeys, grabs the new key before releasing the old
 * one, saves the letter through the store callback and sets the status text. nativeEventFilter,
 * installed as a Qt native event filter, turns matching key presses into calls of the trigger
 * hook. With a null connection grab returns -1, so registerKey reports the letter as unavailable,
 * and the destructor releases whatever grab is held.
 */
#include "shell/x11/x11_shortcut_service.h"

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace sorvane {

namespace {

// These are the exact modifiers nativeEventFilter requires once the lock bits are removed; Mod1 is
// the bit matched as Alt.
constexpr std::uint16_t baseModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// NumLock is Mod2 and CapsLock is Lock on every common layout; the grab must ignore both.
constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The root of the first screen, or XCB_NONE when the setup lists no screens.
xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

// The letter's name for status texts, e.g. "K" gives Control–Option–K with en dashes between the
// parts.
std::string dash(const std::string& letter)
{
    return "Control\u2013Option\u2013" + letter;
}

} // namespace

const std::vector<std::string>& X11ShortcutService::allowedKeys()
{
    static const std::vector<std::string> keys{"C", "X", "V", "F", "K"};
    return keys;
}

X11ShortcutService::X11ShortcutService(xcb_connection_t* connection, std::optional<std::string> storedKey,
                                       std::function<void(const std::string&)> store)
    : connection_(connection), store_(std::move(store))
{
    // An empty stored letter is ignored, so key_ keeps its default "C".
    if (storedKey && !storedKey->empty())
        key_ = *storedKey;
}

X11ShortcutService::~X11ShortcutService()
{
    if (current_)
        ungrab(*current_);
}

int X11ShortcutService::grab(const std::string& letter, Grab& out)
{
    if (!connection_)
        return -1;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection_),
                                                                              &xcb_key_symbols_free);
    // Letters' keysyms are their lower-case ASCII codes.
    auto keysym = static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(letter[0])));
    // Only the first keycode the symbol table maps to the keysym is grabbed; a null list or
    // XCB_NO_SYMBOL means no key on this keyboard carries the letter, and -1 is returned.
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                               &std::free);
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return -1;
    out.keycode = codes.get()[0];
    xcb_window_t root = rootWindow(connection_);
    int failure = 0;
    for (std::uint16_t variant : lockVariants) {
        // Each grab is checked synchronously, so an X error stops the loop at once with that
        // error's code.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root, static_cast<std::uint16_t>(baseModifiers | variant),
                                                        out.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            failure = error->error_code;
            std::free(error);
            break;
        }
    }
    // A partial grab is released in full, because ungrab walks all four variants, including those
    // never grabbed.
    if (failure != 0)
        ungrab(out);
    return failure;
}

void X11ShortcutService::ungrab(const Grab& grabbed)
{
    if (!connection_)
        return;
    xcb_window_t root = rootWindow(connection_);
    for (std::uint16_t variant : lockVariants)
        xcb_ungrab_key(connection_, grabbed.keycode, root, static_cast<std::uint16_t>(baseModifiers | variant));
    // The ungrab requests are unchecked, so the flush is what sends them to the server.
    xcb_flush(connection_);
}

bool X11ShortcutService::registerKey(const std::optional<std::string>& key)
{
    // No letter means re-registering the current one, as at start-up.
    std::string k = key.value_or(key_);
    const auto& allowed = allowedKeys();
    if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
        return false;
    // Already holding this letter: nothing is regrabbed and the status text stays as it was.
    if (k == key_ && current_)
        return true;
    Grab next;
    int error = grab(k, next);
    if (error != 0) {
        status_ = dash(k) + " unavailable (" + std::to_string(error) + "). Choose another shortcut; the menu bar still works.";
        return false;
    }
    // The new grab is made before the old one is released, so a failed grab keeps the old shortcut
    // working; the keycode check stops an old grab on the same key from undoing the one just made.
    if (current_ && current_->keycode != next.keycode)
        ungrab(*current_);
    current_ = next;
    key_ = k;
    if (store_)
        store_(k);
    status_ = dash(k) + " registered";
    return true;
}

bool X11ShortcutService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!current_ || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; clearing it accepts those key presses too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // CapsLock and NumLock bits are dropped to match the lock variants grabbed; any other extra
    // modifier, such as Shift, makes the state differ and the press is passed on.
    auto state = static_cast<std::uint16_t>(press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    if (press->detail != current_->keycode || state != baseModifiers)
        return false;
    if (onTrigger_)
        onTrigger_();
    // Returning true tells Qt the press was consumed.
    return true;
}

} // namespace sorvane
