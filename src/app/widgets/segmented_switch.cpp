/*
 * Draws a two-way switch as a rounded track holding two checkable SegmentHalf buttons of equal
 * width. Each half paints its glyph, its words and an optional key cap as one centred group, and
 * draws a filled box when it is checked. first_ holds the chosen side, and setFirstChosen keeps
 * the checked state of both halves in line with it. A click on a half reports that side through
 * the chosen callback.
 */
#include "app/widgets/segmented_switch.h"

#include "app/widgets/button_keys.h"
#include "app/widgets/key_hint.h"
#include "app/widgets/text_role.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace sorvane::app {

class SegmentHalf : public QAbstractButton {
public:
    SegmentHalf(const SegmentedSwitch::Side& side, QWidget* parent) : QAbstractButton(parent), glyph_(side.glyph)
    {
        setText(side.label);
        setAccessibleName(side.label);
        setObjectName(side.objectName);
        setCheckable(true);
        setFont(fontFor(TextRole::label));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(36);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys that clickOnEnter does not take go on to QAbstractButton's own handling.
        if (!clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& p = palette();
        // Everything is drawn inside a 3-pixel inset, which lets the track show around the filled
        // half.
        QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.color(QPalette::Active, QPalette::Base));
            painter.drawRoundedRect(box, 9, 9);
            QColor edge = p.color(QPalette::Active, QPalette::Midlight);
            painter.setPen(QPen(edge, 1));
            painter.setBrush(Qt::NoBrush);
            // The edge is drawn half a pixel inside the box so that the 1-pixel line falls on
            // whole pixels.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        }
        if (hasFocus()) {
            painter.setPen(QPen(p.color(QPalette::Highlight), 2));
            painter.drawRoundedRect(box, 9, 9);
        }
        // The chosen half's content is drawn in the highlight colour, the other half's in the
        // secondary text colour.
        const QColor color = isChecked() ? p.color(QPalette::Active, QPalette::Highlight)
                                         : p.color(QPalette::Active, QPalette::PlaceholderText);
        const KeyHint hint = KeyHint::split(text());
        const QFontMetricsF metrics(font());
        const double glyphSide = 17;
        const QSizeF cap = hint.key.isEmpty() ? QSizeF() : keyCapSize(hint.key, font());
        // The group is the glyph, a 7-pixel gap, the words and, if there is a key, a 6-pixel gap
        // and the cap. With words 60 wide and a cap 20 wide that is 17 + 7 + 60 + 26 = 110, so in
        // a half 150 wide the group starts at x = 20.
        const double contentWidth =
            glyphSide + 7 + metrics.horizontalAdvance(hint.words) + (cap.isEmpty() ? 0 : 6 + cap.width());
        double x = (width() - contentWidth) / 2;
        const double midY = height() / 2.0;
        paintGlyph(painter, glyph_, QRectF(x, midY - glyphSide / 2, glyphSide, glyphSide), color);
        x += glyphSide + 7;
        painter.setPen(color);
        painter.setFont(font());
        const double wordsWidth = metrics.horizontalAdvance(hint.words);
        painter.drawText(QRectF(x, 0, wordsWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, hint.words);
        if (!hint.key.isEmpty())
            paintKeyCap(painter, QRectF(QPointF(x + wordsWidth + 6, midY - cap.height() / 2), cap), hint.key, font(),
                        color);
    }

private:
    Glyph glyph_;
};

SegmentedSwitch::SegmentedSwitch(Side first, Side second, std::function<void(bool)> chosen, QWidget* parent)
    : QWidget(parent), left_(new SegmentHalf(first, this)), right_(new SegmentHalf(second, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left_, 1);
    row->addWidget(right_, 1);
    // The click has already toggled this half's checked state. Re-applying first_ puts both halves
    // back to the stored side, so the display changes only when setFirstChosen gets a different
    // side. chosen receives true for the left half and false for the right.
    connect(left_, &QAbstractButton::clicked, this, [this, chosen] {
        setFirstChosen(first_);
        chosen(true);
    });
    connect(right_, &QAbstractButton::clicked, this, [this, chosen] {
        setFirstChosen(first_);
        chosen(false);
    });
    // The first side starts as the chosen one, which also sets both halves' checked states.
    setFirstChosen(true);
}

void SegmentedSwitch::setFirstChosen(bool first)
{
    first_ = first;
    left_->setChecked(first);
    // Exactly one half is checked after every call.
    right_->setChecked(!first);
    update();
}

QSize SegmentedSwitch::sizeHint() const
{
    return {300, 42};
}

void SegmentedSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::Active, QPalette::WindowText);
    track.setAlphaF(0.06f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    // The track is window text at 6 % opacity; the halves are child widgets and paint over it.
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace sorvane::app
