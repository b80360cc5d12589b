/*
 * Draws two overlays for dragging pages in the editor grid. DropIndicator is a hidden child that
 * covers the grid and paints an accent line with round ends where the pages would land; it hides
 * again when given no line. DragGhost is a scaled copy of the dragged thumbnail that follows the
 * pointer. When more than one page is carried, it adds a card behind the thumbnail and a count
 * badge. Both let mouse events pass to the widgets beneath them, so the drag keeps receiving them.
 */
#include "app/editor/page_drag.h"

#include <QPainter>
#include <QPainterPath>

namespace sorvane::app {

DropIndicator::DropIndicator(QWidget* grid) : QWidget(grid)
{
    setObjectName(QStringLiteral("editor-drop-indicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropIndicator::showLine(std::optional<QLineF> line)
{
    line_ = line;
    if (!line_) {
        hide();
        return;
    }
    // The parent's rect is taken on each show, so the overlay follows the grid's size. raise()
    // keeps it above thumbnails added after it.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void DropIndicator::paintEvent(QPaintEvent*)
{
    if (!line_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    painter.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(*line_);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(palette().color(QPalette::Window));
    for (QPointF end : {line_->p1(), line_->p2()})
        painter.drawEllipse(end, 4, 4);
}

DragGhost::DragGhost(QWidget* parent, const QPixmap& picture, int count)
    : QWidget(parent), picture_(picture.scaled(picture.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
      count_(count)
{
    picture_.setDevicePixelRatio(picture.devicePixelRatio());
    setObjectName(QStringLiteral("editor-drag-ghost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture is drawn at (2,2) and the back card at (8.5,8.5), so the widget is padded by 12
    // to fit the offset card.
    resize((picture_.deviceIndependentSize() + QSizeF(12, 12)).toSize());
    raise();
    show();
}

void DragGhost::follow(QPoint pointer, QPoint grip)
{
    // grip is scaled like the picture, so the spot that was picked stays under the pointer. The
    // extra 2 undoes the picture's inset.
    move(pointer - (QPointF(grip) * scale).toPoint() - QPoint(2, 2));
}

void DragGhost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = picture_.deviceIndependentSize();
    if (count_ > 1) {
        // A second card behind the first says that more than one page is carried.
        QColor back = palette().color(QPalette::Window);
        painter.setPen(QPen(palette().color(QPalette::Midlight), 1));
        painter.setBrush(back);
        painter.drawRoundedRect(QRectF(QPointF(8.5, 8.5), size - QSizeF(1, 1)), 12, 12);
    }
    painter.setOpacity(0.88);
    painter.drawPixmap(QRectF(QPointF(2, 2), size), picture_, QRectF(picture_.rect()));
    painter.setOpacity(1);
    if (count_ > 1) {
        const QString text = QString::number(count_);
        QFont font = this->font();
        font.setBold(true);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const double height = metrics.height() + 6;
        // The width is at least the height, so a one-digit count draws as a circle. The badge sits
        // 4 inside the picture's top-right corner.
        const double width = std::max(height, metrics.horizontalAdvance(text) + 12);
        const QRectF badge(size.width() + 2 - width - 4, 6, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(badge, height / 2, height / 2);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

} // namespace sorvane::app
