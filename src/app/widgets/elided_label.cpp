/*
 * elideFileName keeps a short extension whole and cuts the stem in its middle. It falls back to a
 * plain middle cut when there is no usable extension or too little room. ElidedLabel paints one
 * line cut at the right. Its tooltip holds the full text only while the text is cut, and the
 * tooltip is recomputed on each text change and resize.
 */
#include "app/widgets/elided_label.h"

#include <QPainter>

namespace sorvane::app {

QString elideFileName(const QString& name, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // A dot at index 0, as in a hidden-file name, does not count as an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype extensionLength = dot > 0 ? name.size() - dot : 0;
    // The length includes the dot, so extensions of 1 to 7 characters qualify.
    if (extensionLength < 2 || extensionLength > 8)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    const QString extension = name.mid(dot);
    const QString stem = name.left(dot);
    const double room = width - metrics.horizontalAdvance(extension);
    // The stem is cut only when the room left can still hold "W…W"; otherwise the whole name is
    // cut in its middle.
    if (room < metrics.horizontalAdvance(QStringLiteral("W\u2026W")))
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    return metrics.elidedText(stem, Qt::ElideMiddle, room) + extension;
}

ElidedLabel::ElidedLabel(const QString& text, TextRole role, QWidget* parent, QPalette::ColorRole color,
                         Qt::Alignment alignment)
    : QWidget(parent), text_(text), alignment_(alignment)
{
    setFont(fontFor(role));
    setForegroundRole(color);
    // Ignored width lets layouts shrink the label below its text, which is what triggers elision.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateToolTip();
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    // The text's natural size plus 2 px each way.
    return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height() + 2};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height() + 2};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    updateToolTip();
    QWidget::resizeEvent(event);
}

void ElidedLabel::updateToolTip()
{
    // An empty string removes the tooltip when the text fits.
    setToolTip(fontMetrics().horizontalAdvance(text_) > width() ? text_ : QString());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignVCenter),
                     fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

} // namespace sorvane::app
