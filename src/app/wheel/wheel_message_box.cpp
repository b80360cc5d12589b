/*
 * Shows a message in a fixed 158×58 rounded box that hides itself while the message is empty.
 * lines() wraps the text at the same inner width that paintEvent uses, keeps at most three lines
 * and elides the last one. paintEvent then centres that block vertically. The full text is also
 * set as the tooltip and the accessible name.
 */
#include "app/wheel/wheel_message_box.h"

#include "app/widgets/text_role.h"

#include <QPainter>
#include <QTextLayout>

namespace sorvane::app {

namespace {

constexpr int maxLines = 3;
constexpr double padding = 10;

} // namespace

WheelMessageBox::WheelMessageBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("radial-message"));
    setFixedSize(158, 58);
    setFont(fontFor(TextRole::small));
}

void WheelMessageBox::setMessage(const QString& message)
{
    message_ = message;
    setToolTip(message);
    setAccessibleName(message);
    // An empty message hides the box.
    setVisible(!message.isEmpty());
    update();
}

void WheelMessageBox::setColors(const QColor& fill, const QColor& edge, const QColor& foreground)
{
    fill_ = fill;
    edge_ = edge;
    foreground_ = foreground;
    update();
}

QStringList WheelMessageBox::lines() const
{
    // 158 − 20 = 138 px of text width.
    const double width = this->width() - 2 * padding;
    QTextLayout layout(message_, font());
    QTextOption option;
    // Words too long for the width break anywhere instead of overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the third line, all remaining text is elided into that one line.
        if (out.size() == maxLines - 1) {
            QString rest = message_.mid(line.textStart()).trimmed();
            out << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << message_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

void WheelMessageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel keeps the 0.8 px outline inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(edge_, 0.8));
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, 14, 14);
    const QStringList text = lines();
    const double lineHeight = QFontMetricsF(font()).height();
    // For example, three 15 px lines take 45 px and start at y = 6.5.
    double y = (height() - lineHeight * static_cast<double>(text.size())) / 2;
    painter.setPen(foreground_);
    painter.setFont(font());
    for (const QString& line : text) {
        painter.drawText(QRectF(padding, y, width() - 2 * padding, lineHeight), Qt::AlignCenter, line);
        y += lineHeight;
    }
}

} // namespace sorvane::app
