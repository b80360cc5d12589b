/*
 * Implements a labelled button in three variants, with an optional leading glyph. sizeHint adds
 * the text width, the variant's horizontal padding and the glyph with its gap, and takes a height
 * fixed per variant. minimumSizeHint allows shrinking to 80. paintEvent fills or outlines a
 * 12-radius rounded shape from the hover, pressed, enabled and focus state. It then centres the
 * glyph and the text together, eliding the text when the button is narrower than its content.
 * Enter and leave events track hover, and keys go to clickOnEnter first.
 */
#include "app/widgets/palette_button.h"

#include "app/widgets/button_keys.h"
#include "app/widgets/text_role.h"

#include <QPainter>
#include <QPainterPath>

namespace sorvane::app {

namespace {

// Glyph square and the gap between the glyph and the text, shared by sizeHint and paintEvent so
// that both measure the same content.
constexpr int glyphSide = 18;
constexpr int glyphGap = 8;

int horizontalPadding(PaletteButton::Variant variant)
{
    // Padding on each side: 10 for the text variant, 18 for filled and outlined.
    return variant == PaletteButton::Variant::text ? 10 : 18;
}

} // namespace

PaletteButton::PaletteButton(Variant variant, const QString& text, QWidget* parent, std::optional<Glyph> glyph)
    : QAbstractButton(parent), variant_(variant), glyph_(glyph)
{
    setText(text);
    setAccessibleName(text);
    setFont(fontFor(TextRole::label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PaletteButton::sizeHint() const
{
    // For example, 60 pixels of text on an outlined button with a glyph gives 60 + 36 + 26 = 122.
    int width = fontMetrics().horizontalAdvance(text()) + 2 * horizontalPadding(variant_);
    if (glyph_)
        width += glyphSide + glyphGap;
    // Fixed heights: text 34, filled 42, outlined 38.
    int height = variant_ == Variant::text ? 34 : (variant_ == Variant::filled ? 42 : 38);
    return {width, height};
}

QSize PaletteButton::minimumSizeHint() const
{
    // Lets a layout narrow a long label down to 80 pixels; paintEvent then elides the text to fit.
    return {std::min(sizeHint().width(), 80), sizeHint().height()};
}

void PaletteButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaletteButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PaletteButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PaletteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor primary = p.color(QPalette::Active, QPalette::Highlight);
    const QColor onSurface = p.color(QPalette::Active, QPalette::WindowText);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);

    QColor content;
    switch (variant_) {
    case Variant::filled: {
        // Disabled filled buttons use the text colour at 12 % instead of the primary colour.
        QColor fill = isEnabled() ? primary : onSurface;
        if (!isEnabled())
            fill.setAlphaF(0.12f);
        else if (isDown())
            fill = fill.darker(112);
        else if (hovered_)
            fill = fill.lighter(108);
        painter.fillPath(shape, fill);
        content = isEnabled() ? p.color(QPalette::Active, QPalette::HighlightedText) : onSurface;
        break;
    }
    case Variant::outlined:
    case Variant::text: {
        // Outlined and text buttons get no fill at rest; on hover and press they get a primary
        // tint at 8 % and 14 %.
        if (isEnabled() && (hovered_ || isDown())) {
            QColor tint = primary;
            tint.setAlphaF(isDown() ? 0.14f : 0.08f);
            painter.fillPath(shape, tint);
        }
        if (variant_ == Variant::outlined) {
            painter.setPen(QPen(p.color(QPalette::Active, QPalette::Midlight), 1));
            painter.drawPath(shape);
        }
        content = isEnabled() ? primary : onSurface;
        break;
    }
    }
    // Disabled content of every variant drops to 38 % alpha.
    if (!isEnabled())
        content.setAlphaF(0.38f);
    if (hasFocus()) {
        // On the filled button the ring is drawn inside in the colour of its text, so that it
        // reads on the primary fill; on the others it is the primary colour along the edge.
        painter.setBrush(Qt::NoBrush);
        if (variant_ == Variant::filled && isEnabled()) {
            painter.setPen(QPen(p.color(QPalette::Active, QPalette::HighlightedText), 2));
            painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
        } else {
            painter.setPen(QPen(primary, 2));
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        }
    }

    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int contentWidth = textWidth + (glyph_ ? glyphSide + glyphGap : 0);
    const int available = width() - 2 * horizontalPadding(variant_);
    // The content width is capped at the space inside the padding, so content that does not fit
    // starts at the padding. Width 100, outlined: available 64, so content of 122 starts at x =
    // (100 - 64) / 2 = 18.
    int x = (width() - std::min(contentWidth, available)) / 2;
    if (glyph_) {
        // The glyph is centred vertically; x then moves past it and its gap to where the text
        // begins.
        paintGlyph(painter, *glyph_, QRectF(x, (height() - glyphSide) / 2.0, glyphSide, glyphSide), content);
        x += glyphSide + glyphGap;
    }
    painter.setPen(content);
    painter.setFont(font());
    // The text may run to half the padding from the right edge, and elidedText trims it with an
    // ellipsis to that width.
    QRect textBox(x, 0, width() - x - horizontalPadding(variant_) / 2, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

} // namespace sorvane::app
