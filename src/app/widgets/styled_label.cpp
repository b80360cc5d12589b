/*
 * Lays out and paints plain label text at a fixed line spacing derived from a line-height
 * multiple, and falls back to QLabel whenever styled() is false. The text is split at newlines,
 * and each paragraph goes through layoutParagraph. That happens once to count lines for the size
 * hints and heightForWidth, and again in paintEvent to place and draw them. Counting and painting
 * use the same width and spacing, so the height a layout grants matches what is drawn.
 */
#include "app/widgets/styled_label.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace sorvane::app {

namespace {

// Lays out one paragraph at the width (no limit without wrapping); calls place for every line.
template <class Place>
int layoutParagraph(QTextLayout& layout, bool wrap, double width, Place place)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Laid out at the width when wrapping, else at its natural length on one line.
        line.setLineWidth(wrap ? width : 1.0e6);
        place(line, lines);
        ++lines;
    }
    layout.endLayout();
    // An empty paragraph still counts as one line, so blank lines keep their height.
    return std::max(lines, 1);
}

} // namespace

StyledLabel::StyledLabel(const QString& text, double lineHeight, QWidget* parent)
    : QLabel(text, parent), lineHeight_(lineHeight)
{
}

bool StyledLabel::styled() const
{
    // Only plain, unselectable text with a positive line height is drawn here; rich or selectable
    // text stays with QLabel.
    return lineHeight_ > 0 && textFormat() == Qt::PlainText &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

int StyledLabel::lineSpacing() const
{
    if (lineHeight_ <= 0)
        return fontMetrics().lineSpacing();
    // A font sized in points has no pixel size, so QFontInfo supplies the resolved one.
    const double size = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // The spacing is rounded and never falls below the font's height. A 14-pixel font at 1.43
    // gives 20, unless the font's own height is larger.
    return std::max(fontMetrics().height(), static_cast<int>(std::lround(size * lineHeight_)));
}

int StyledLabel::textHeight(int width) const
{
    int lines = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        // A width below 1 is raised to 1 for the layout.
        lines += layoutParagraph(layout, wordWrap(), std::max(1, width), [](QTextLine&, int) {});
    }
    return lines * lineSpacing();
}

QRect StyledLabel::textRect() const
{
    // The label's margin() is taken off every side of the contents rectangle.
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QSize StyledLabel::sizeHint() const
{
    if (!styled())
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    const int extraW = m.left() + m.right() + 2 * margin();
    const int extraH = m.top() + m.bottom() + 2 * margin();
    int width = 0;
    if (wordWrap()) {
        // When wrapping, QLabel's width hint is kept and only the height comes from the styled
        // layout.
        width = QLabel::sizeHint().width() - extraW;
    } else {
        // Without wrapping, the width is that of the widest paragraph, rounded up.
        for (const QString& paragraph : text().split(QLatin1Char('\n')))
            width = std::max(width, static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(paragraph))));
    }
    return {width + extraW, textHeight(width) + extraH};
}

QSize StyledLabel::minimumSizeHint() const
{
    if (!styled())
        return QLabel::minimumSizeHint();
    if (!wordWrap())
        return sizeHint();
    const QMargins m = contentsMargins();
    // A wrapping label is at least one line high, at QLabel's minimum width.
    return {QLabel::minimumSizeHint().width(), lineSpacing() + m.top() + m.bottom() + 2 * margin()};
}

int StyledLabel::heightForWidth(int width) const
{
    if (!styled())
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right() - 2 * margin();
    // The inner width after the margins decides where lines wrap, and so how many lines there are.
    return textHeight(inner) + m.top() + m.bottom() + 2 * margin();
}

void StyledLabel::paintEvent(QPaintEvent* event)
{
    if (!styled()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Colours are read at paint time, from the active or disabled group, for the foreground role.
    QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    painter.setPen(ink);
    const QRect box = textRect();
    const int spacing = lineSpacing();
    const int total = textHeight(box.width());
    double top = box.top();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignBottom)
        top = box.bottom() + 1 - total;
    else if (align & Qt::AlignVCenter)
        top = box.top() + (box.height() - total) / 2.0;
    const QFontMetricsF metrics(font());
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        // Each line is placed relative to the paragraph's origin at index × spacing. With a
        // spacing of 20 and a font 17 high, each line sits 1.5 pixels down in its line box.
        const int lines = layoutParagraph(layout, wordWrap(), box.width(), [&](QTextLine& line, int index) {
            double x = 0;
            if (align & Qt::AlignHCenter)
                x = (box.width() - line.naturalTextWidth()) / 2;
            else if (align & Qt::AlignRight)
                x = box.width() - line.naturalTextWidth();
            // The glyphs sit in the middle of their line box, as extra leading is shared above
            // and below.
            line.setPosition(QPointF(x, index * spacing + (spacing - metrics.height()) / 2));
        });
        layout.draw(&painter, QPointF(box.left(), top));
        // Each paragraph starts below the lines of the one before it.
        top += lines * spacing;
    }
}

} // namespace sorvane::app
