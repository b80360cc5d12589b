#include "app/screens/capability_row.h"

#include "app/widgets/glyph.h"
#include "app/widgets/text_role.h"

#include <QPainter>

namespace sorvane::app {

CapabilityRow::CapabilityRow(const FileCapability& capability, QWidget* parent)
    : QAbstractButton(parent), capability_(capability)
{
    setObjectName(QStringLiteral("catalog-") + QString::fromStdString(capability.id));
    setText(QString::fromStdString(capability.title));
    setAccessibleName(text() + QStringLiteral(". ") + line());
    setToolTip(line());
    // A capability that cannot run does not react.
    setEnabled(capability.available);
    setCursor(capability.available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QString CapabilityRow::line() const
{
    return QString::fromStdString(capability_.available ? capability_.summary : capability_.requirement);
}

QSize CapabilityRow::sizeHint() const
{
    return {300, 54};
}

void CapabilityRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CapabilityRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CapabilityRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor onSurface = p.color(QPalette::Active, QPalette::WindowText);
    const QColor secondary = p.color(QPalette::Active, QPalette::PlaceholderText);
    const QColor primary = p.color(QPalette::Active, QPalette::Highlight);
    const bool available = capability_.available;
    QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    if ((hovered_ && available) || isDown() || hasFocus()) {
        QColor tint = onSurface;
        tint.setAlphaF(isDown() ? 0.09f : 0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
        painter.setPen(QPen(primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

    // Badge.
    QRectF badge(8, (height() - 30) / 2.0, 44, 30);
    QColor badgeFill = primary;
    badgeFill.setAlphaF(available ? 0.13f : 0.07f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeFill);
    painter.drawRoundedRect(badge, 8, 8);
    QColor badgeInk = available ? primary : secondary;
    if (capability_.extension.empty()) {
        QRectF glyphBox(0, 0, 18, 18);
        glyphBox.moveCenter(badge.center());
        paintGlyph(painter, Glyph::sliders, glyphBox, badgeInk);
    } else {
        QFont badgeFont = fontFor(TextRole::caption);
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::Bold);
        painter.setFont(badgeFont);
        painter.setPen(badgeInk);
        QString extension = QString::fromStdString(capability_.extension).toUpper();
        painter.drawText(badge.adjusted(3, 0, -3, 0), Qt::AlignCenter,
                         QFontMetricsF(badgeFont).elidedText(extension, Qt::ElideRight, badge.width() - 6));
    }

    // Texts.
    const double textLeft = badge.right() + 12;
    const double trailing = 34;
    const double textWidth = width() - textLeft - trailing;
    QFont titleFont = fontFor(TextRole::body);
    titleFont.setWeight(QFont::DemiBold);
    QFont lineFont = fontFor(TextRole::small);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF lineMetrics(lineFont);
    double y = (height() - titleMetrics.height() - lineMetrics.height()) / 2;
    painter.setFont(titleFont);
    QColor titleColor = onSurface;
    if (!available)
        titleColor.setAlphaF(0.62f);
    painter.setPen(titleColor);
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    y += titleMetrics.height();
    painter.setFont(lineFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(line(), Qt::ElideRight, textWidth));

    QRectF trailingBox(width() - trailing + 6, (height() - 18) / 2.0, 18, 18);
    paintGlyph(painter, available ? Glyph::chevronRight : Glyph::information, trailingBox, secondary);
}

} // namespace sorvane::app
