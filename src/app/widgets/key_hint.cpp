/*
 * Splits a label such as "Convert Shift" into its words and a trailing key name. It also sizes and
 * draws that key as a small outlined cap in a reduced font derived from the label's font.
 */
#include "app/widgets/key_hint.h"

#include <QFontMetricsF>
#include <QPainter>

namespace sorvane::app {

KeyHint KeyHint::split(const QString& label)
{
    // Shift is tried before Ctrl. The key must follow a space, and something must come before it.
    // "Convert Shift" yields {"Convert", "Shift"}, while " Shift" or "Shift" alone stays whole
    // with an empty key.
    for (const QString& key : {QStringLiteral("Shift"), QStringLiteral("Ctrl")}) {
        const QString suffix = QLatin1Char(' ') + key;
        if (label.endsWith(suffix) && label.size() > suffix.size())
            return {label.left(label.size() - suffix.size()), key};
    }
    return {label, {}};
}

QFont keyCapFont(const QFont& font)
{
    QFont cap = font;
    // Three pixels smaller, never below 9. A font sized in points reports a pixel size of -1, so
    // it gets 9.
    cap.setPixelSize(std::max(9, font.pixelSize() - 3));
    cap.setWeight(QFont::Medium);
    cap.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return cap;
}

QSizeF keyCapSize(const QString& key, const QFont& font)
{
    const QFontMetricsF metrics(keyCapFont(font));
    // Five pixels of room on each side of the key's width and 3 extra in height, both rounded up
    // to whole pixels.
    return {std::ceil(metrics.horizontalAdvance(key)) + 10, std::ceil(metrics.height()) + 3};
}

void paintKeyCap(QPainter& painter, const QRectF& box, const QString& key, const QFont& font, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = color;
    // The outline and the text scale the caller's alpha to 40 % and 85 %, so a faded colour fades
    // the whole cap.
    edge.setAlphaF(color.alphaF() * 0.4f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QColor text = color;
    text.setAlphaF(color.alphaF() * 0.85f);
    painter.setPen(text);
    painter.setFont(keyCapFont(font));
    painter.drawText(box, Qt::AlignCenter, key);
    painter.restore();
}

} // namespace sorvane::app
