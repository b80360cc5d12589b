#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace sorvane {

// Ends the tray application the same way whatever asks for it: the tray menu, `sorvane quit`,
// SIGTERM, SIGINT, SIGHUP or the end of the desktop session. A running job is cancelled and
// cleaned up first (the bridge's prepareToQuit); then windows are closed, and they accept the
// close while the application quits. A quit that a window still refused does not stick: the
// next request tries again.
class QuitController : public QObject {
public:
    // `prepare` is the bridge's prepareToQuit: it returns true when it will call its completion
    // once the running job has returned, false when there is nothing to wait for.
    using Prepare = std::function<bool(std::function<void()> completion)>;

    QuitController(Prepare prepare, QObject* parent = nullptr);
    ~QuitController() override;

    void request();
    // True from a request until the loop ended or the quit was refused.
    bool quitting() const { return quitting_; }
    // Routes SIGTERM, SIGINT and SIGHUP to request() through the event loop.
    void watchSignals();

protected:
    // A Quit event this controller did not send (the session manager's) becomes a request.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    Prepare prepare_;
    bool quitting_ = false;
    bool exiting_ = false;
    int signalPipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};

} // namespace sorvane
