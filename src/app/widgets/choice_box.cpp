/*
 * A combo box painted from palette colours at a fixed 38 px height, with its width taken from its
 * widest item. Wheel turns, Up and Down without Alt, and the paging keys are ignored, so they
 * propagate to the parent instead of changing the choice. Return and Enter open the list. Other
 * keys go to QComboBox's own handling.
 */
#include "app/widgets/choice_box.h"

#include "app/widgets/text_role.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace sorvane::app {

namespace {

constexpr int boxHeight = 38;
constexpr int chevronArea = 30;

} // namespace

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent)
{
    setFont(fontFor(TextRole::label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChoiceBox::sizeHint() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    // 14 px of left padding, the widest text, a 30 px chevron area and 4 px more. For example, a
    // widest item of 100 px gives 148×38.
    return {14 + widest + chevronArea + 4, boxHeight};
}

QSize ChoiceBox::minimumSizeHint() const
{
    // The minimum equals the hint, so layouts cannot squeeze the box below its longest item.
    return sizeHint();
}

void ChoiceBox::wheelEvent(QWheelEvent* event)
{
    // The page around it scrolls; a turn of the wheel is not a choice.
    event->ignore();
}

void ChoiceBox::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt+Up and Alt+Down fall through to QComboBox.
        if (!alt) {
            event->ignore(); // the panel moves the focus
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The paging keys would otherwise step the current item.
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter open the list instead of being passed on.
        showPopup();
        return;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void ChoiceBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const bool focused = hasFocus();
    QColor fill = p.color(QPalette::Active, QPalette::WindowText);
    // The text colour at 3.5% alpha gives a faint tint that follows the theme.
    fill.setAlphaF(0.035f);
    QColor outline = p.color(QPalette::Active, QPalette::Midlight);
    if (focused)
        outline = p.color(QPalette::Active, QPalette::Highlight);
    else if (isEnabled())
        outline.setAlphaF(0.65f);
    // The focused outline is 2 px wide. Insetting by half the pen width keeps the stroke inside
    // the widget.
    const double width = focused ? 2.0 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(outline, width));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);

    QColor ink = p.color(QPalette::Active, QPalette::WindowText);
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    painter.setPen(ink);
    painter.setFont(font());
    // The text runs from x 14 to the start of the chevron area.
    painter.drawText(QRectF(14, 0, this->width() - 14 - chevronArea, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     currentText());

    // A chevron pointing down, in the secondary colour.
    const QPointF centre(this->width() - chevronArea / 2.0 - 2, height() / 2.0 + 1);
    // The chevron is centred in the 30 px right area, moved 2 px left and 1 px down.
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.5, -2.5));
    chevron.lineTo(centre + QPointF(0, 2));
    chevron.lineTo(centre + QPointF(4.5, -2.5));
    QColor secondary = p.color(QPalette::Active, QPalette::PlaceholderText);
    if (!isEnabled())
        secondary.setAlphaF(0.38f);
    painter.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

} // namespace sorvane::app
