#pragma once

// Helpers of the X11 integration tests, which run inside the private desktop session of
// tests/e2e/x_session.sh (Xvfb, openbox, D-Bus) on Qt's xcb platform.

#include "shell/desktop/x11/x11_display.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace sorvane::test {

// Qt's own X11 connection, as the tray application uses it.
inline X11Display qtDisplay()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        throw std::runtime_error("not on X11: run inside tests/e2e/x_session.sh");
    return X11Display(x11->connection(), firstRoot(x11->connection()));
}

// Runs Qt's event loop until the condition holds; false when the time ran out.
inline bool processUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs Qt's event loop for a while (to show that something does not happen).
inline void processFor(int ms)
{
    processUntil([] { return false; }, ms);
}

// Runs xdotool with the arguments; throws when it fails.
inline void xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramResult run = runProgram(argv);
    if (run.exit != 0)
        throw std::runtime_error("xdotool failed: " + run.err);
}

// The file's content, or nothing while it does not exist yet.
inline std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process started with the arguments that runs beside the test (the support library's
// runProgram waits for its program), ended when this goes.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv)
    {
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (::posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
            throw std::runtime_error("cannot start " + argv[0]);
    }
    ~Child()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    // True once the child has exited (with its status), while the event loop runs.
    bool exited(int* status = nullptr)
    {
        int value = 0;
        if (::waitpid(pid_, &value, WNOHANG) != pid_)
            return false;
        if (status)
            *status = value;
        exitedAlready_ = true;
        return true;
    }

private:
    pid_t pid_ = 0;
    bool exitedAlready_ = false;
};

// The fake file manager of the end-to-end tests, listing `files`, logging to `log`.
class FakeFileManager {
public:
    FakeFileManager(const std::filesystem::path& log, const std::vector<std::filesystem::path>& files)
        : log_(log), child_(arguments(log, files))
    {
        if (!processUntil([&] { return readAll(log_).find("ready") != std::string::npos; }, 10000))
            throw std::runtime_error("the fake file manager did not start");
        // Let the window manager map and focus it. The tests need a file manager in front, not the
        // window manager's rule for new windows, so on a slow start it is asked to activate it.
        if (!processUntil(isActive, 5000)) {
            runProgram({"xdotool", "search", "--pid", std::to_string(child_.pid()), "windowactivate"});
            if (!processUntil(isActive, 10000))
                throw std::runtime_error("the fake file manager did not get the focus");
        }
        // The keyboard too: the window manager may mark it active before it moves the input
        // focus away from a window that just went.
        if (!processUntil(hasKeyboard, 5000))
            throw std::runtime_error("the fake file manager did not get the keyboard");
    }
    std::string log() const { return readAll(log_); }
    static std::vector<std::string> activeClasses()
    {
        X11Display display = qtDisplay();
        auto active = display.activeWindow();
        return active ? display.windowClass(*active) : std::vector<std::string>{};
    }

private:
    static bool hasKeyboard()
    {
        X11Display display = qtDisplay();
        auto active = display.activeWindow();
        XcbPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(display.connection(), xcb_get_input_focus(display.connection()), nullptr));
        if (!active || !focus || focus->focus == XCB_NONE || focus->focus == display.root() || focus->focus == 1)
            return false;
        // The focus is on the active window or one of its children.
        for (xcb_window_t window = focus->focus; window != XCB_NONE && window != display.root();) {
            if (window == *active)
                return true;
            XcbPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(display.connection(), xcb_query_tree(display.connection(), window), nullptr));
            if (!tree)
                return false;
            window = tree->parent;
        }
        return false;
    }
    static bool isActive()
    {
        auto classes = activeClasses();
        return !classes.empty() && classes.back() == "Thunar";
    }
    static std::vector<std::string> arguments(const std::filesystem::path& log,
                                              const std::vector<std::filesystem::path>& files)
    {
        std::vector<std::string> argv{FAKE_FILE_MANAGER, log.string()};
        for (const auto& file : files)
            argv.push_back(file.string());
        return argv;
    }
    std::filesystem::path log_;
    Child child_;
};

} // namespace sorvane::test
