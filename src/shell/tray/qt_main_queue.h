#pragma once

#include "core/dispatch/main_queue.h"

#include <QObject>

namespace sorvane {

// Posts closures to the Qt event loop of the main thread.
class QtMainQueue : public MainQueue {
public:
    explicit QtMainQueue(QObject* context);
    void post(std::function<void()> task) override;

private:
    QObject* context_;
};

} // namespace sorvane
