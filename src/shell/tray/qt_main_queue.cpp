/*
 * Queues each closure to run later in the event loop of the context object's thread.
 */
#include "shell/tray/qt_main_queue.h"

#include <QMetaObject>

namespace sorvane {

QtMainQueue::QtMainQueue(QObject* context) : context_(context) {}

void QtMainQueue::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

} // namespace sorvane
