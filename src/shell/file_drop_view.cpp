/*
 * A widget that accepts drags carrying local files and hands their paths to onFiles as a copy.
 * Entering and dropping filter the same way, so a drag with no local file is refused as soon as it
 * enters.
 */
#include "shell/file_drop_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace sorvane {

namespace {

std::vector<std::filesystem::path> localFiles(const QMimeData* data)
{
    std::vector<std::filesystem::path> files;
    // Non-local URLs are skipped, so a mixed drag keeps only its local files.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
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
    // onFiles may be unset; the drop is still accepted and the files are discarded.
    if (onFiles)
        onFiles(std::move(files));
}

} // namespace sorvane
