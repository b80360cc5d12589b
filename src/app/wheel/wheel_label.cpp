/*
 * Draws one wheel entry: its glyph above up to two centred lines of label text, or above one line
 * and a key cap when the label carries a key. The picture is rendered once into a pixmap cache.
 * That cache is rebuilt only after setActive, setColors or a change of device pixel ratio. The
 * fader changes only the opacity at which paintEvent blits the cache, so each fade step is a
 * single pixmap draw. setMatching moves the fade toward full or dimmed opacity.
 */
#include "app/wheel/wheel_label.h"

#include "app/wheel/fader.h"
#include "app/widgets/key_hint.h"
#include "app/widgets/text_role.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace sorvane::app {

namespace {

// Up to two centred lines of text in the width; the second is cut with an ellipsis.
QStringList wrapTwoLines(const QString& text, const QFont& font, double width)
{
    // The first layout line is kept as wrapped. When a second line exists, all text from its start
    // is elided into it, so any overflow past two lines ends in an ellipsis.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line width must be set before textStart and textLength are meaningful.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            QFontMetricsF metrics(font);
            lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// The fader's callback calls update(), so every change of its value repaints from the cache.
WheelLabel::WheelLabel(Glyph glyph, const QString& label, QWidget* parent)
    : QWidget(parent), glyph_(glyph), label_(label), opacity_(new Fader(
                                                         1.0, 110, [this] { update(); }, this))
{
    // Pointer events pass through to whatever lies beneath the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(98, 60);
    QFont font = fontFor(TextRole::small);
    // A fixed 12 px size replaces the role's size.
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

double WheelLabel::targetOpacity() const
{
    return opacity_->target();
}

double WheelLabel::opacity() const
{
    return opacity_->value();
}

void WheelLabel::setMatching(bool matching, bool instant)
{
    // A non-matching entry fades to 0.22; instant is passed through to the fader.
    opacity_->moveTo(matching ? 1.0 : dimmed, instant);
}

void WheelLabel::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    // Clearing the cache makes the next paintEvent redraw the label in its new state.
    cache_ = QPixmap();
    update();
}

void WheelLabel::setColors(const QColor& foreground, const QColor& primary)
{
    foreground_ = foreground;
    primary_ = primary;
    cache_ = QPixmap();
    update();
}

void WheelLabel::paintEvent(QPaintEvent*)
{
    const qreal scale = devicePixelRatioF();
    // The cache is also rebuilt when the scale changes, for example on a move to another screen.
    // It is allocated in device pixels with the ratio set, so it draws 1:1.
    if (cache_.isNull() || cache_.devicePixelRatio() != scale) {
        cache_ = QPixmap(size() * scale);
        cache_.setDevicePixelRatio(scale);
        cache_.fill(Qt::transparent);
        QPainter painter(&cache_);
        paintLabel(painter);
    }
    QPainter painter(this);
    painter.setOpacity(opacity_->value());
    painter.drawPixmap(0, 0, cache_);
}

void WheelLabel::paintLabel(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const KeyHint parts = KeyHint::split(label_);
    const QFontMetricsF metrics(font());
    const double lineHeight = std::ceil(metrics.height());
    // Leaves 2 px on each side of the wrapped text.
    QStringList lines = wrapTwoLines(parts.words, font(), width() - 4);
    // The key cap takes the second line's place.
    if (!parts.key.isEmpty())
        lines = lines.mid(0, 1);

    const double iconSide = active_ ? 24 : 21;
    const double keyHeight = parts.key.isEmpty() ? 0 : keyCapSize(parts.key, font()).height();
    const double gap = 4;
    // For example, when active with one 16 px line and no key, the block is 24 + 4 + 16 = 44,
    // which starts at y = (60 − 44) / 2 = 8.
    const double block =
        iconSide + gap + static_cast<double>(lines.size()) * lineHeight + (keyHeight > 0 ? keyHeight + 2 : 0);
    double y = (height() - block) / 2;

    paintGlyph(painter, glyph_, QRectF((width() - iconSide) / 2, y, iconSide, iconSide),
               active_ ? primary_ : foreground_);
    y += iconSide + gap;
    painter.setFont(font());
    painter.setPen(foreground_);
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    if (!parts.key.isEmpty()) {
        const QSizeF cap = keyCapSize(parts.key, font());
        paintKeyCap(painter, QRectF(QPointF((width() - cap.width()) / 2, y + 2), cap), parts.key, font(), foreground_);
    }
}

} // namespace sorvane::app
