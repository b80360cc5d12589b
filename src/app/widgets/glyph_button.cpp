/*
 * Implements a fixed-size round button that shows one glyph, in a plain or a glass look. The
 * constructor fixes the size, tooltip, accessible name and focus policy. Enter and leave events
 * keep hovered_ up to date and ask for a repaint. paintEvent then draws, in order, the disc fill
 * from look, hover, pressed and enabled state, the glass edge, the focus ring, and the glyph
 * centred on top. Key presses go to clickOnEnter first and reach the base class only when it does
 * not take them.
 */
#include "app/widgets/glyph_button.h"

#include "app/widgets/button_keys.h"

#include <QPainter>

namespace sorvane::app {

GlyphButton::GlyphButton(Glyph glyph, const QString& name, QWidget* parent, int side, Look look)
    : QAbstractButton(parent), glyph_(glyph), side_(side), look_(look)
{
    // The name is the tooltip and what assistive technologies read.
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // The wheel's buttons are reached with Tab after its segments; a click leaves the focus where
    // it was, so that the wheel keeps its arrow keys.
    setFocusPolicy(look == Look::glass ? Qt::TabFocus : Qt::StrongFocus);
}

QSize GlyphButton::sizeHint() const
{
    return {side_, side_};
}

void GlyphButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor fg = p.color(QPalette::WindowText);
    // A window colour in the lower half of the 0–255 lightness scale counts as dark and picks the
    // glass colours below.
    const bool dark = p.color(QPalette::Window).lightness() < 128;
    // Inset by half a pixel so the antialiased 1-pixel edges fall inside the widget rather than
    // being clipped.
    QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor fill = Qt::transparent;
    if (look_ == Look::glass) {
        fill = dark ? QColor(48, 52, 62, 225) : QColor(255, 255, 255, 225);
        if (hovered_ && isEnabled())
            fill = dark ? QColor(66, 72, 86, 240) : QColor(236, 241, 248, 245);
    } else if ((hovered_ || isDown()) && isEnabled()) {
        // Plain look: the foreground at 8 % alpha on hover and 14 % while pressed; otherwise the
        // disc stays transparent.
        fill = fg;
        fill.setAlphaF(isDown() ? 0.14f : 0.08f);
    }
    // Applied after the hover choice, so a pressed glass button darkens whichever fill it had;
    // darker(108) divides the brightness by 1.08.
    if (look_ == Look::glass && isDown())
        fill = fill.darker(108);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    if (look_ == Look::glass) {
        QColor edge = fg;
        edge.setAlphaF(0.16f);
        painter.setPen(QPen(edge, 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
    }
    if (hasFocus()) {
        painter.setPen(QPen(p.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset one more pixel so the 2-pixel ring stays inside the disc.
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }

    // The plain look shows its glyph in the placeholder colour and switches to the full foreground
    // only on hover.
    QColor glyphColor = look_ == Look::glass ? fg : p.color(QPalette::PlaceholderText);
    if (look_ == Look::plain && hovered_)
        glyphColor = fg;
    if (!isEnabled())
        glyphColor.setAlphaF(0.38f);
    // The glyph takes 62 % of the side, and the plain look caps it at 20. Side 32 gives 19.84
    // either way; side 40 gives 24.8 for glass but 20 for plain.
    const double glyphSide = look_ == Look::glass ? side_ * 0.62 : std::min(20.0, side_ * 0.62);
    QRectF box(0, 0, glyphSide, glyphSide);
    box.moveCenter(QRectF(rect()).center());
    paintGlyph(painter, glyph_, box, glyphColor);
}

} // namespace sorvane::app
