/*
 * Paints a title over a detail line in a 144×40 rounded box. While searching, it hides them under
 * a frameless, transparent QLineEdit child. placeField and paintEvent apply the same test. When
 * the field is visible and the line-while-searching flag is on, the field keeps a 22 px strip at
 * the top when the detail is not empty, and paintEvent draws the detail beneath it. Otherwise the
 * field fills the whole box. Callers change state through setSearching, setLineWhileSearching and
 * setTexts.
 */
#include "app/wheel/wheel_name_box.h"

#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/text_role.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace sorvane::app {

WheelNameBox::WheelNameBox(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("radial-name"));
    setFixedSize(144, 40);
    field_->setObjectName(QStringLiteral("radial-search"));
    field_->setPlaceholderText(texts::q(texts::findActionHint));
    field_->setAccessibleName(texts::q(texts::findActionHint));
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFont(fontFor(TextRole::body));
    // The box draws the background; the field is only its text.
    field_->setTextMargins(8, 0, 8, 0);
    // The field starts over the whole box.
    field_->setGeometry(rect());
    // The field stays hidden until setSearching(true).
    field_->hide();
}

void WheelNameBox::setTexts(const QString& title, const QString& detail)
{
    // Unchanged texts skip the accessible-name update and the repaint.
    if (title == title_ && detail == detail_)
        return;
    title_ = title;
    detail_ = detail;
    setAccessibleName(title + QStringLiteral(", ") + detail);
    update();
}

void WheelNameBox::setSearching(bool searching)
{
    field_->setVisible(searching);
    // placeField reads the field's visibility, so it must run after setVisible.
    placeField();
    update();
}

void WheelNameBox::placeField()
{
    // While searching with a query that matches nothing, the line below the field says so.
    const bool withLine = field_->isVisible() && !detail_.isEmpty() && showLineWhileSearching_;
    // When the line is shown, the field keeps y 2 to 24 and the detail is drawn just under it.
    field_->setGeometry(withLine ? QRect(0, 2, width(), 22) : rect());
}

void WheelNameBox::setLineWhileSearching(bool show)
{
    showLineWhileSearching_ = show;
    placeField();
    update();
}

void WheelNameBox::setColors(const QColor& fill, const QColor& edge, const QColor& foreground, const QColor& secondary)
{
    fill_ = fill;
    edge_ = edge;
    foreground_ = foreground;
    secondary_ = secondary;
    QPalette p = field_->palette();
    p.setColor(QPalette::Text, foreground);
    p.setColor(QPalette::PlaceholderText, secondary);
    // A transparent base lets the box's own fill show through the field.
    p.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(p);
    update();
}

QFont WheelNameBox::titleFont()
{
    QFont font = fontFor(TextRole::body);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString WheelNameBox::shownTitle() const
{
    // 144 − 1 − 20 = 123 px, the same width as the inner text rectangle in paintEvent, so the
    // elided title fits exactly where it is drawn.
    const double room = width() - 1 - 20;
    return elideFileName(title_, QFontMetricsF(titleFont()), room);
}

void WheelNameBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(edge_, 0.8));
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, 12, 12);
    const QRectF inner = box.adjusted(10, 3, -10, -3);
    if (field_->isVisible()) {
        // While searching without the line, only the box is painted and the field shows its own
        // text.
        if (!showLineWhileSearching_)
            return;
        QFont lineFont = fontFor(TextRole::small);
        painter.setFont(lineFont);
        painter.setPen(secondary_);
        painter.drawText(QRectF(inner.left(), 22, inner.width(), height() - 24), Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetricsF(lineFont).elidedText(detail_, Qt::ElideRight, inner.width()));
        return;
    }
    const QFont title = titleFont();
    QFont detailFont = fontFor(TextRole::small);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detailFont);
    const double total = titleMetrics.height() + detailMetrics.height();
    // The title and detail are stacked and centred together inside the inner rectangle, which is
    // inset 10 px at the sides and 3 px at the top and bottom.
    double y = inner.top() + (inner.height() - total) / 2;
    painter.setFont(title);
    painter.setPen(foreground_);
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()), Qt::AlignCenter, shownTitle());
    y += titleMetrics.height();
    painter.setFont(detailFont);
    painter.setPen(secondary_);
    painter.drawText(QRectF(inner.left(), y, inner.width(), detailMetrics.height()), Qt::AlignCenter,
                     detailMetrics.elidedText(detail_, Qt::ElideRight, inner.width()));
}

} // namespace sorvane::app
