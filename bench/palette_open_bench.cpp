// Time from the shortcut's key press to the first paint of the wheel with the selection's
// offers, measured from outside as a user sees it: inside a private desktop session with the
// fake file manager in front (bench/palette_open_bench.sh sets both up), this program presses
// Ctrl+Alt+C through XTest and waits for the palette window to be mapped at the wheel's size and
// then damaged (drawn), using the X Damage extension. Prints one line per run and a summary.
// Before each run the palette is shown once without files (`sorvane select` of a missing file),
// so that a stale wheel from the run before cannot count as the new one.
// Usage: palette_open_bench SORVANE RUNS

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Ptr = std::unique_ptr<T, Free>;

class Bench {
public:
    Bench() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_))
            throw std::runtime_error("no X display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!damage || !damage->present)
            throw std::runtime_error("no Damage extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        Ptr<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~Bench()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }

    // The palette's window: named "sorvane" with a window class (Qt has a helper window of the same
    // name without one), created hidden when the application starts.
    bool findPalette()
    {
        std::vector<xcb_window_t> stack{root_};
        while (!stack.empty()) {
            xcb_window_t w = stack.back();
            stack.pop_back();
            Ptr<xcb_get_property_reply_t> name(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr));
            Ptr<xcb_get_property_reply_t> windowClass(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
            bool hasClass = windowClass && xcb_get_property_value_length(windowClass.get()) > 0;
            if (hasClass && name && xcb_get_property_value_length(name.get()) == 7 &&
                std::memcmp(xcb_get_property_value(name.get()), "sorvane", 7) == 0) {
                palette_ = w;
                const std::uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
                xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, events);
                xcb_damage_damage_t damage = xcb_generate_id(c_);
                // Every drawing reported: with the coarser levels a paint that lands before the
                // previous report was acknowledged would go unseen.
                xcb_damage_create(c_, damage, w, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                damage_ = damage;
                xcb_flush(c_);
                return true;
            }
            Ptr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!tree)
                continue;
            xcb_window_t* children = xcb_query_tree_children(tree.get());
            stack.insert(stack.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        return false;
    }

    // Shows the palette without files and hides it again.
    bool reset(const std::string& sorvane)
    {
        std::string command = "'" + sorvane + "' select /nonexistent/reset.pdf";
        if (std::system(command.c_str()) != 0)
            return false;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!(mapped_ && width_ == 320 && height_ == 300) && Clock::now() < deadline)
            if (Ptr<xcb_generic_event_t> event{next(deadline)})
                track(event.get());
        // Escape until it hides: the palette may not have the keyboard yet on a busy machine.
        while (mapped_ && Clock::now() < deadline) {
            keys({{true, "Escape"}, {false, "Escape"}});
            auto wait = Clock::now() + std::chrono::milliseconds(300);
            while (mapped_ && Clock::now() < wait)
                if (Ptr<xcb_generic_event_t> event{next(wait)})
                    track(event.get());
        }
        return !mapped_;
    }

    // One run: milliseconds from the key press to the wheel's first paint; nothing on time-out.
    std::optional<double> run(int wheel)
    {
        drain(std::chrono::milliseconds(300));
        auto start = Clock::now();
        keys({{true, "Control_L"}, {true, "Alt_L"}, {true, "c"}, {false, "c"}, {false, "Alt_L"}, {false, "Control_L"}});
        auto deadline = start + std::chrono::seconds(10);
        bool painted = false;
        while (!painted && Clock::now() < deadline) {
            Ptr<xcb_generic_event_t> event(next(deadline));
            if (!event)
                continue;
            if ((event->response_type & 0x7f) == damageEvent_) {
                auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
                painted = mapped_ && damage->geometry.width == wheel && damage->geometry.height == wheel;
            }
            track(event.get());
        }
        auto end = Clock::now();
        if (painted)
            lastCentre_ = centre(wheel);
        keys({{true, "Escape"}, {false, "Escape"}});
        drain(std::chrono::milliseconds(300));
        if (!painted)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(end - start).count();
    }

    std::string state() const
    {
        return (mapped_ ? "mapped " : "unmapped ") + std::to_string(width_) + "x" + std::to_string(height_);
    }

    // The painted wheel's centre on the screen, and where a wheel around the pointer would have
    // it (held 8 inside the screen's edges).
    std::pair<int, int> lastCentre() const { return lastCentre_; }
    std::pair<int, int> pointerCentre(int wheel) const
    {
        Ptr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        auto clamp = [wheel](int v, int size) { return std::clamp(v, 8 + wheel / 2, size - 8 - wheel / 2); };
        if (!pointer)
            return {0, 0};
        return {clamp(pointer->root_x, screen->width_in_pixels), clamp(pointer->root_y, screen->height_in_pixels)};
    }

private:
    // Follows the palette window's state from its events.
    void track(xcb_generic_event_t* event)
    {
        std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            mapped_ = true;
        } else if (type == XCB_UNMAP_NOTIFY) {
            mapped_ = false;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            width_ = configure->width;
            height_ = configure->height;
        }
    }

    std::pair<int, int> centre(int wheel) const
    {
        Ptr<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, palette_, root_, 0, 0), nullptr));
        return at ? std::pair{at->dst_x + wheel / 2, at->dst_y + wheel / 2} : std::pair{0, 0};
    }

    xcb_generic_event_t* next(Clock::time_point deadline)
    {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c_))
            return event;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, int(std::max<long long>(0, left)));
        return xcb_poll_for_event(c_);
    }

    void drain(std::chrono::milliseconds time)
    {
        auto until = Clock::now() + time;
        while (Clock::now() < until)
            if (Ptr<xcb_generic_event_t> event{next(until)})
                track(event.get());
    }

    void keys(std::initializer_list<std::pair<bool, const char*>> strokes)
    {
        for (auto [down, name] : strokes) {
            xcb_keysym_t sym = std::strlen(name) == 1             ? xcb_keysym_t(name[0])
                               : std::string(name) == "Control_L" ? 0xffe3
                               : std::string(name) == "Alt_L"     ? 0xffe9
                                                                  : 0xff1b; // Escape
            Ptr<xcb_keycode_t> code(xcb_key_symbols_get_keycode(symbols_, sym));
            xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code.get()[0], XCB_CURRENT_TIME, XCB_NONE,
                                0, 0, 0);
        }
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t palette_ = XCB_NONE;
    xcb_damage_damage_t damage_ = XCB_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::uint8_t damageEvent_ = 0;
    bool mapped_ = false;
    int width_ = 0;
    int height_ = 0;
    std::pair<int, int> lastCentre_{0, 0};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: palette_open_bench SORVANE RUNS\n", stderr);
        return 2;
    }
    std::string sorvane = argv[1];
    int runs = std::atoi(argv[2]);
    try {
        Bench bench;
        if (!bench.findPalette()) {
            std::fputs("the palette window was not found\n", stderr);
            return 1;
        }
        std::vector<double> times;
        int lost = 0;
        int anchored = 0;
        for (int i = 0; i < runs; ++i) {
            if (!bench.reset(sorvane)) {
                std::fprintf(stderr, "the palette did not show without files (%s)\n", bench.state().c_str());
                return 1;
            }
            auto ms = bench.run(460);
            if (!ms) {
                // Counted and reported, not timed: one lost run should not hide the others.
                std::printf("run %d: the wheel was not painted within 10 s (%s)\n", i + 1, bench.state().c_str());
                ++lost;
                continue;
            }
            // Around the file, not around the pointer: the icon search found the file in time.
            auto [x, y] = bench.lastCentre();
            auto [px, py] = bench.pointerCentre(460);
            bool aroundFile = std::abs(x - px) + std::abs(y - py) > 20;
            anchored += aroundFile ? 1 : 0;
            std::printf("run %d: %.1f ms, wheel centre %d,%d%s\n", i + 1, *ms, x, y, aroundFile ? " (anchored)" : "");
            times.push_back(*ms);
        }
        if (times.empty())
            return 1;
        std::sort(times.begin(), times.end());
        std::printf("median %.1f ms, min %.1f ms, max %.1f ms over %zu runs (%d lost), %d anchored on the file\n",
                    times[times.size() / 2], times.front(), times.back(), times.size(), lost, anchored);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
