/*
 * Qt widgets behind the palette: a drop target that turns dropped local files into paths, a
 * frameless always-on-top panel that paints its own translucent disc or rounded backdrop, and a
 * titled settings window. Each reports Escape, deactivation, closing or a drop through a
 * std::function hook that its owner sets. If a hook is unset, the event goes to the base QWidget
 * or is dropped.
 */
#include "shell/palette_windows.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace sorvane {

FileDropView::FileDropView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void FileDropView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends no drop event unless the drag is accepted here, so drags that carry no URLs are
    // refused at entry.
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void FileDropView::dropEvent(QDropEvent* event)
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    // Remote URLs are skipped, so a drop made only of them is ignored and the hook is not called.
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFiles)
        onFiles(std::move(files));
}

PalettePanel::PalettePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Translucency keeps the corners outside the painted disc or rounded rectangle see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("sorvane"));
    resize(360, 270);
}

void PalettePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onDismiss) {
        onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PalettePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The wheel sits on a disc; every other stage on a rounded panel.
    if (roundedBackdrop)
        path.addRoundedRect(QRectF(rect()), 20, 20);
    else
        path.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    QColor fill = palette().color(QPalette::Window);
    // An alpha of 235 out of 255 leaves the backdrop slightly transparent.
    fill.setAlpha(235);
    painter.fillPath(path, fill);
}

bool PalettePanel::event(QEvent* event)
{
    // After the hook runs, the event still goes on to QWidget.
    if (event->type() == QEvent::WindowDeactivate && onDeactivated)
        onDeactivated();
    return QWidget::event(event);
}

SettingsWindow::SettingsWindow() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("sorvane Settings"));
    resize(460, 720);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The service hides the window itself and brings the palette back.
    event->ignore();
    if (onDismiss)
        onDismiss();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onDismiss) {
        onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sorvane
