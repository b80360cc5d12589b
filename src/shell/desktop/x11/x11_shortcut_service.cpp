/*
 * Registers a global Ctrl+Mod1+letter shortcut by grabbing the letter's keycode on the root, once
 * for each combination of CapsLock and NumLock. registerKey validates a key, grabs it, releases
 * the old grab, and passes the new key to the store callback. nativeEventFilter reads Qt's xcb
 * events: a matching key press reports its time, then triggers. A keyboard mapping change
 * schedules a fresh grab of the same letter.
 */
#include "shell/desktop/x11/x11_shortcut_service.h"

#include "shell/desktop/shell_texts.h"
#include "shell/desktop/shortcut_keys.h"

#include <QByteArray>
#include <QTimer>

#include <xcb/xcb_keysyms.h>

#include <cctype>
#include <memory>

namespace sorvane {

namespace {

constexpr std::uint16_t baseModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// NumLock is Mod2 and CapsLock is Lock on every common layout; the grab must ignore both.
constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The status code when no key of the keyboard layout types the letter (X error codes are positive).
constexpr int noKeycode = -1;

} // namespace

X11ShortcutService::X11ShortcutService(X11Display display, std::optional<std::string> storedKey,
                                       std::function<void(const std::string&)> store)
    : display_(display), store_(std::move(store)), status_(texts::shortcutNotRegistered)
{
    // An invalid stored key is ignored and key_ keeps its initial value.
    if (storedKey && isShortcutKey(*storedKey))
        key_ = *storedKey;
}

X11ShortcutService::~X11ShortcutService()
{
    if (current_)
        ungrab(*current_);
}

// Returns 0 on success, otherwise an X error code or noKeycode. out.keycode is set even when the
// grab fails.
int X11ShortcutService::grab(const std::string& letter, Grab& out)
{
    xcb_connection_t* c = display_.connection();
    // The symbol table is fetched on every call, so it follows the current layout.
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    // Letters' keysyms are their lower-case ASCII codes.
    auto keysym = static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(letter[0])));
    // The result lists keycodes ending in XCB_NO_SYMBOL, and only the first is used.
    XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return noKeycode;
    out.keycode = codes.get()[0];
    int failure = 0;
    for (std::uint16_t variant : lockVariants) {
        // Each grab is checked by a round trip. Another client already holding the combination
        // returns an error such as BadAccess.
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, display_.root(), static_cast<std::uint16_t>(baseModifiers | variant),
                                 out.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (XcbPtr<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) {
            failure = error->error_code;
            break;
        }
    }
    if (failure != 0)
        ungrab(out);
    return failure;
}

void X11ShortcutService::ungrab(const Grab& grabbed)
{
    xcb_connection_t* c = display_.connection();
    for (std::uint16_t variant : lockVariants)
        xcb_ungrab_key(c, grabbed.keycode, display_.root(), static_cast<std::uint16_t>(baseModifiers | variant));
    // Ungrab requests have no reply, so nothing else would send them.
    xcb_flush(c);
}

bool X11ShortcutService::registerKey(const std::optional<std::string>& key)
{
    // nullopt re-registers the current key.
    std::string k = key.value_or(key_);
    if (!isShortcutKey(k))
        return false;
    if (k == key_ && current_)
        return true;
    Grab next;
    // The new grab is made before the old one is released, so a failure keeps the working
    // shortcut, though the status reports the failure.
    if (int error = grab(k, next); error != 0) {
        status_ = texts::shortcutUnavailable(k, error);
        return false;
    }
    // The same keycode means identical grabs: ungrabbing the old one would release the new one
    // too.
    if (current_ && current_->keycode != next.keycode)
        ungrab(*current_);
    current_ = next;
    key_ = k;
    if (store_)
        store_(k);
    status_ = texts::shortcutRegistered(k);
    return true;
}

void X11ShortcutService::regrabAfterMappingChange()
{
    if (!current_)
        return;
    // The old key code may now be another key: release it and grab the letter where it is now.
    ungrab(*current_);
    // current_ is cleared first, so if the grab fails the filter ignores presses and the
    // destructor ungrabs nothing.
    current_.reset();
    Grab next;
    if (int error = grab(key_, next); error != 0) {
        status_ = texts::shortcutUnavailable(key_, error);
        return;
    }
    current_ = next;
    status_ = texts::shortcutRegistered(key_);
}

bool X11ShortcutService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Qt's xcb platform plugin passes this event type. Returning false lets Qt go on handling the
    // event.
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        // Qt refreshes its own key tables on this event first; grab once it has.
        if (mapping->request == XCB_MAPPING_KEYBOARD)
            QTimer::singleShot(0, &context_, [this] { regrabAfterMappingChange(); });
        return false;
    }
    if (type != XCB_KEY_PRESS || !current_)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Ignores Lock and Mod2: Control|Mod1|Mod2 with NumLock on matches, but added Shift or a held
    // mouse button does not.
    auto state = static_cast<std::uint16_t>(press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    if (press->detail != current_->keycode || state != baseModifiers)
        return false;
    // The time is reported before the trigger so the trigger's handler can already use it.
    if (onPressTime_)
        onPressTime_(press->time);
    if (onTrigger_)
        onTrigger_();
    // true consumes the event so Qt does not also deliver it.
    return true;
}

} // namespace sorvane
