/*
 * Draws one catalog capability as a clickable row whose height depends on its width. The row holds
 * an extension badge or glyph at the left, a one-line title, a wrapped second line and a trailing
 * chevron or information glyph. lineRect works out where the second line sits for a given width,
 * and both heightForWidth and paintEvent use it, so measuring and painting agree. The second line
 * is the summary when the capability is available and its requirement otherwise. An unavailable
 * row is disabled, and hover is tracked in hovered_ through enter and leave events.
 */
#include "app/screens/capability_row.h"

#include "app/widgets/button_keys.h"
#include "app/widgets/glyph.h"
#include "app/widgets/text_role.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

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
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Height-for-width lets a layout give the row more height when its wrapped second line needs
    // it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

constexpr double badgeLeft = 8;
constexpr double badgeWidth = 44;
// The text column starts at 8 + 44 + 12 = 64 px, after the badge and a gap. trailing keeps 34 px
// at the right for the end glyph.
constexpr double textLeft = badgeLeft + badgeWidth + 12;
constexpr double trailing = 34;
constexpr int rowMinimumHeight = 54;
constexpr int verticalPadding = 9;

QFont titleFont()
{
    QFont font = fontFor(TextRole::body);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The second line wrapped at the width: its line count.
int wrappedLines(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each line is given the width before the next is created, so the count is the number of
    // wrapped lines. A width below 1 is raised to 1, and the result is at least one, even for
    // empty text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

} // namespace

QRectF CapabilityRow::lineRect(int width) const
{
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF lineMetrics(fontFor(TextRole::small));
    const double textWidth = width - textLeft - trailing;
    const int lines = wrappedLines(line(), fontFor(TextRole::small), textWidth);
    const double textHeight = titleMetrics.height() + lines * lineMetrics.lineSpacing();
    const double rowHeight = std::max<double>(rowMinimumHeight, textHeight + 2 * verticalPadding);
    // For example, with a title height of 20, one second line of spacing 16 and the 54 px minimum
    // row, the text is 36 tall. Then top = (54 - 36) / 2 + 20 = 29.
    const double top = (rowHeight - textHeight) / 2 + titleMetrics.height();
    return {textLeft, top, textWidth, lines * lineMetrics.lineSpacing()};
}

int CapabilityRow::heightForWidth(int width) const
{
    const QRectF second = lineRect(width);
    const double textHeight = QFontMetricsF(titleFont()).height() + second.height();
    // Rounds up so the wrapped text is never clipped by a fraction of a pixel. Below 54 px, the
    // minimum height wins.
    return std::max(rowMinimumHeight, static_cast<int>(std::ceil(textHeight + 2 * verticalPadding)));
}

void CapabilityRow::keyPressEvent(QKeyEvent* event)
{
    // When clickOnEnter returns false, the key goes to the button's default handling.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

QString CapabilityRow::line() const
{
    return QString::fromStdString(capability_.available ? capability_.summary : capability_.requirement);
}

QSize CapabilityRow::sizeHint() const
{
    // Prefers a width of 300, with the height that width needs.
    return {300, heightForWidth(300)};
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
    // A pressed row gets a stronger tint (0.09) than a hovered or focused one (0.05). Hover on an
    // unavailable row draws no tint.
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
        // The 1.5 px ring is inset by half its width so the whole stroke stays inside the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

    // Badge.
    QRectF badge(badgeLeft, (height() - 30) / 2.0, badgeWidth, 30);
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
        badgeFont.setWeight(QFont::Bold);
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        const QString extension = QString::fromStdString(capability_.extension).toUpper();
        // A long extension ("TAR.GZ") is set smaller before it is ever cut.
        for (int size = 10; size >= 7; --size) {
            // Tries pixel sizes 10 down to 7 and stops at the first that fits 38 px, the badge
            // width of 44 minus 6. If none fits, size 7 stays and the text is elided.
            badgeFont.setPixelSize(size);
            if (QFontMetricsF(badgeFont).horizontalAdvance(extension) <= badge.width() - 6)
                break;
        }
        painter.setFont(badgeFont);
        painter.setPen(badgeInk);
        painter.drawText(badge.adjusted(3, 0, -3, 0), Qt::AlignCenter,
                         QFontMetricsF(badgeFont).elidedText(extension, Qt::ElideRight, badge.width() - 6));
    }

    // Texts: the title on one line, the second line wrapped below it.
    const double textWidth = width() - textLeft - trailing;
    const QFont title = titleFont();
    const QFont lineFont = fontFor(TextRole::small);
    const QFontMetricsF titleMetrics(title);
    const QRectF second = lineRect(width());
    // Shifts the text block down by half of any extra height the layout gave beyond what this
    // width needs, so the texts stay centred in a taller row.
    const double y = second.top() - titleMetrics.height() + (height() - heightForWidth(width())) / 2.0;
    painter.setFont(title);
    QColor titleColor = onSurface;
    if (!available)
        titleColor.setAlphaF(0.62f);
    painter.setPen(titleColor);
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(lineFont);
    painter.setPen(secondary);
    // Moves the second line's rectangle so its top sits directly under the title drawn at y.
    painter.drawText(second.translated(0, y + titleMetrics.height() - second.top()),
                     static_cast<int>(Qt::AlignLeft) | static_cast<int>(Qt::TextWordWrap), line());

    QRectF trailingBox(width() - trailing + 6, (height() - 18) / 2.0, 18, 18);
    // An unavailable row ends in an information glyph instead of the chevron.
    paintGlyph(painter, available ? Glyph::chevronRight : Glyph::information, trailingBox, secondary);
}

} // namespace sorvane::app
