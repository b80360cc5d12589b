#pragma once

#include "channel/in_process_messenger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <functional>

namespace sorvane::test {

// Posts the messenger's closures to the Qt event loop, as the host does.
inline channel::Poster qtPoster()
{
    return [](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    };
}

// Runs the event loop until the predicate holds; false when the time runs out first.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop long enough for every message in flight (call, reply, follow-ups) to land.
inline void settle()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Without a running event loop, widgets replaced with deleteLater() would linger.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace sorvane::test
