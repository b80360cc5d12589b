#include "shell/windows/file_drop_view.h"

#include "shell/desktop/uri_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace sorvane {

namespace {

// The dropped files, read from the URI list's bytes: a name that is not UTF-8 stays as it is
// (Qt's URLs would decode it to text and replace the byte).
std::vector<std::filesystem::path> localFiles(const QMimeData* data)
{
    if (!data->hasFormat(QStringLiteral("text/uri-list")))
        return {};
    return filesFromUriList(data->data(QStringLiteral("text/uri-list")).toStdString());
}

} // namespace

FileDropView::FileDropView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void FileDropView::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropView::dropEvent(QDropEvent* event)
{
    auto files = localFiles(event->mimeData());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFiles)
        onFiles(std::move(files));
}

} // namespace sorvane
