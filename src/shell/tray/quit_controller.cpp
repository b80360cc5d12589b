/*
 * Turns every quit source into one request. Signals reach the event loop through a self-pipe, and
 * the application's own Quit events are caught by an event filter. request() runs the bridge's
 * preparation before finish() sends the real Quit. quitting_ blocks repeated requests while one is
 * under way, and exiting_ marks the Quit that finish() sends itself so the filter lets it through.
 */
#include "shell/tray/quit_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace sorvane {

namespace {

// The write end of the pipe that carries signals into the event loop.
volatile std::sig_atomic_t signalWriteEnd = -1;

extern "C" void onQuitSignal(int number)
{
    // Saved and restored because the handler can interrupt any code, and write() may change errno.
    int saved = errno;
    auto byte = static_cast<char>(number);
    if (signalWriteEnd >= 0) [[maybe_unused]]
        auto written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitController::QuitController(Prepare prepare, QObject* parent) : QObject(parent), prepare_(std::move(prepare))
{
    QCoreApplication::instance()->installEventFilter(this);
}

QuitController::~QuitController()
{
    // Default handlers are restored before the write end is cleared and the pipe closed, so a late
    // signal does not write to a closed descriptor.
    if (signalNotifier_) {
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            std::signal(number, SIG_DFL);
        signalWriteEnd = -1;
        ::close(signalPipe_[0]);
        ::close(signalPipe_[1]);
    }
}

void QuitController::watchSignals()
{
    if (signalNotifier_)
        return;
    // Non-blocking, so the handler's write never stalls on a full pipe and the drain loop stops
    // once the pipe is empty.
    if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    signalWriteEnd = signalPipe_[1];
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe_[0], QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe_[0], bytes, sizeof bytes) > 0) {
        }
        request();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

void QuitController::request()
{
    if (quitting_)
        return;
    quitting_ = true;
    // With no prepare, or nothing to wait for, the quit finishes at once; otherwise prepare calls
    // finish later.
    if (!prepare_ || !prepare_([this] { finish(); }))
        finish();
}

void QuitController::finish()
{
    // Sent rather than posted, so that the outcome is known here: a window that refuses its
    // close leaves the event ignored and the loop running.
    QEvent quit(QEvent::Quit);
    exiting_ = true;
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    exiting_ = false;
    if (!quit.isAccepted())
        quitting_ = false;
}

bool QuitController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !exiting_) {
        request();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorvane
