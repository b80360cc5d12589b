#include "shell/desktop/x11/x11_file_manager_reader.h"

#include "core/base/conversion_failure.h"
#include "shell/desktop/shell_texts.h"
#include "shell/desktop/uri_list.h"
#include "shell/desktop/x11/x11_clipboard.h"
#include "shell/windows/native_policies.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <thread>

namespace sorvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t controlKeysym = 0xffe3; // Control_L
constexpr xcb_keysym_t copyKeysym = 'c';

[[noreturn]] void unavailable()
{
    throw ConversionFailure::message(texts::selectionUnavailable);
}

// The clipboard as Qt holds it, when this process owns it: Qt's loop cannot answer a request
// while the copy request waits, so its content is taken from Qt directly.
X11Clipboard::Content contentOfQt(const QMimeData& data, X11Display& display)
{
    X11Clipboard::Content content;
    for (const QString& format : data.formats()) {
        std::string bytes = data.data(format).toStdString();
        if (format == QLatin1String("text/plain")) {
            // The targets X clients ask text by; all carry the same UTF-8 bytes.
            for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING"})
                content.push_back({name, display.atom("UTF8_STRING"), 8, bytes});
            continue;
        }
        std::string name = format.toStdString();
        content.push_back({name, display.atom(name), 8, bytes});
    }
    return content;
}

} // namespace

X11FileManagerReader::X11FileManagerReader(std::shared_ptr<const WindowSystem> windows,
                                           std::unique_ptr<X11Clipboard> clipboard, Budgets budgets)
    : windows_(std::move(windows)), clipboard_(std::move(clipboard)), budgets_(budgets)
{
}

X11FileManagerReader::X11FileManagerReader(std::shared_ptr<const WindowSystem> windows,
                                           std::unique_ptr<X11Clipboard> clipboard)
    : X11FileManagerReader(std::move(windows), std::move(clipboard), Budgets{})
{
}

X11FileManagerReader::~X11FileManagerReader() = default;

std::optional<FileManagerReader::Window> X11FileManagerReader::activeFileManager()
{
    auto active = windows_->activeWindow();
    if (!active || !NativePolicies::isFileManager(windows_->windowClasses(*active)))
        return std::nullopt;
    return Window{*active, windows_->windowProcess(*active)};
}

bool X11FileManagerReader::waitForKeysReleased()
{
    xcb_connection_t* c = clipboard_->display().connection();
    auto deadline = Clock::now() + budgets_.keysReleased;
    for (;;) {
        XcbPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        if (!keymap)
            return false;
        if (std::all_of(std::begin(keymap->keys), std::end(keymap->keys), [](std::uint8_t bits) { return bits == 0; }))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void X11FileManagerReader::sendCopyKey()
{
    xcb_connection_t* c = clipboard_->display().connection();
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    XcbPtr<xcb_keycode_t> control(xcb_key_symbols_get_keycode(symbols.get(), controlKeysym));
    XcbPtr<xcb_keycode_t> copy(xcb_key_symbols_get_keycode(symbols.get(), copyKeysym));
    if (!control || !copy || control.get()[0] == XCB_NO_SYMBOL || copy.get()[0] == XCB_NO_SYMBOL)
        unavailable();
    xcb_window_t root = clipboard_->display().root();
    constexpr std::uint8_t press = XCB_KEY_PRESS;
    constexpr std::uint8_t release = XCB_KEY_RELEASE;
    const std::pair<std::uint8_t, xcb_keycode_t> strokes[] = {
        {press, control.get()[0]}, {press, copy.get()[0]}, {release, copy.get()[0]}, {release, control.get()[0]}};
    for (auto [type, key] : strokes)
        xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

std::vector<std::filesystem::path> X11FileManagerReader::copySelection(const Window& window)
{
    std::optional<X11Clipboard::Content> saved;
    if (QGuiApplication::clipboard()->ownsClipboard()) {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            saved = contentOfQt(*data, clipboard_->display());
    } else {
        saved = clipboard_->save(Clock::now() + budgets_.save);
    }
    // A clipboard that cannot be saved is not borrowed: it would be lost.
    if (!saved || !waitForKeysReleased())
        unavailable();
    clipboard_->watchOwner();
    sendCopyKey();
    auto deadline = Clock::now() + budgets_.answer;
    auto changed = clipboard_->waitForNewOwner(std::min(deadline, Clock::now() + budgets_.askCount));
    if (!changed && count_ && window.process && count_(*window.process) == 0) {
        // Nothing selected: the file manager will not answer. Should it still, its answer is
        // taken back.
        clipboard_->restoreOnLateOwner(std::move(*saved), budgets_.lateAnswer);
        return {};
    }
    if (!changed)
        changed = clipboard_->waitForNewOwner(deadline);
    if (!changed) {
        // A busy file manager may still answer: its answer is then taken back and the saved
        // content owned again, so that the user's clipboard is not lost.
        clipboard_->restoreOnLateOwner(std::move(*saved), budgets_.lateAnswer);
        unavailable();
    }
    std::optional<std::string> list = clipboard_->read("text/uri-list", deadline);
    if (!list || list->empty())
        list = clipboard_->read("x-special/gnome-copied-files", deadline);
    clipboard_->own(std::move(*saved), *changed);
    if (!list)
        unavailable();
    // An answer without files: nothing is selected, an empty selection (the drop screen).
    return filesFromUriList(*list);
}

} // namespace sorvane
