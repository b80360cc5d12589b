/*
 * The widget for one page in the editor: a nested thumbnail view, a "Page N" label and four glyph
 * buttons whose clicks become move, rotate and remove signals. Presses on the tile body reach the
 * tile because the label and thumbnail let the mouse through. Press, move and release become
 * pressed, then either clicked or dragStarted, dragMoved and dragDropped, and Escape during a drag
 * becomes dragCancelled; the editor changes the selection and order. setPage resets the thumbnail
 * to the spinner, and setThumbnail then supplies the image, turned by the page's rotation.
 * Painting reflects the selected, dragged and focused states.
 */
#include "app/editor/page_tile.h"

#include "app/texts/ui_texts.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/text_role.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

namespace sorvane::app {

// The thumbnail area: a turning spinner, a broken image, or the page drawn at the device's
// pixel ratio.
class PageTile::ThumbnailView : public QWidget {
public:
    // The timer ticks every 33 ms and each tick advances the spinner 12 degrees, so a full turn
    // takes 30 ticks, about a second; the timer is a child of the view and is destroyed with it.
    explicit ThumbnailView(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(thumbnailBox);
        timer_->setInterval(33);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 12) % 360;
            update();
        });
    }

    void display(Thumbnail state, const QImage& image)
    {
        state_ = state;
        image_ = image;
        if (state == Thumbnail::pending)
            timer_->start();
        else
            timer_->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPalette& p = palette();
        if (state_ == Thumbnail::ready && !image_.isNull()) {
            // The image's pixel size divided by its pixel ratio gives its size in points, which is
            // then fitted into the box: a 300 × 380 image at ratio 2 is 150 × 190 points and is
            // shown at about 118 × 150, centred.
            QSizeF shown = QSizeF(image_.size()) / image_.devicePixelRatio();
            shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
            QRectF target(QPointF(0, 0), shown);
            target.moveCenter(QRectF(rect()).center());
            painter.drawImage(target, image_);
            QColor edge = p.color(QPalette::Midlight);
            painter.setPen(QPen(edge, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
            return;
        }
        // A failed state draws the 34-point broken-image glyph, centred; a ready state with a null
        // image falls through to the pending ring below.
        if (state_ == Thumbnail::failed) {
            QRectF box(0, 0, 34, 34);
            box.moveCenter(QRectF(rect()).center());
            paintGlyph(painter, Glyph::brokenImage, box, p.color(QPalette::PlaceholderText));
            return;
        }
        // Pending: an arc turning around the centre.
        QRectF ring(0, 0, 22, 22);
        ring.moveCenter(QRectF(rect()).center());
        QColor track = p.color(QPalette::Highlight);
        track.setAlphaF(0.18f);
        painter.setPen(QPen(track, 2.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(p.color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree and grow anticlockwise, so starting at minus
        // the angle moves the 100-degree arc clockwise as angle_ grows.
        painter.drawArc(ring, -angle_ * 16, 100 * 16);
    }

private:
    QTimer* timer_;
    int angle_ = 0;
    Thumbnail state_ = Thumbnail::pending;
    QImage image_;
};

// page_ starts at -1 so the setPage call at the end is not skipped by its unchanged-page check; a
// tile made with -1 itself, as the editor makes them, keeps an empty label and unnamed buttons
// until a real page is set.
PageTile::PageTile(int page, QWidget* parent)
    : QWidget(parent), page_(-1), label_(nullptr), view_(new ThumbnailView(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 8);
    column->setSpacing(6);
    column->addWidget(view_, 0, Qt::AlignHCenter);
    label_ = makeLabel({}, TextRole::small, this);
    label_->setAlignment(Qt::AlignHCenter);
    // A press on the picture or the name is a press on the tile, which selects and drags it.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::ClickFocus);
    column->addWidget(label_);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    earlier_ = new GlyphButton(Glyph::arrowLeft, {}, this, 30);
    later_ = new GlyphButton(Glyph::arrowRight, {}, this, 30);
    rotate_ = new GlyphButton(Glyph::rotateClockwise, {}, this, 30);
    remove_ = new GlyphButton(Glyph::bin, {}, this, 30);
    earlier_->setObjectName(QStringLiteral("page-earlier"));
    later_->setObjectName(QStringLiteral("page-later"));
    rotate_->setObjectName(QStringLiteral("page-rotate"));
    remove_->setObjectName(QStringLiteral("page-remove"));
    row->addStretch(1);
    for (auto* button : {earlier_, later_, rotate_, remove_})
        row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    connect(earlier_, &QAbstractButton::clicked, this, [this] { Q_EMIT moveRequested(-1); });
    connect(later_, &QAbstractButton::clicked, this, [this] { Q_EMIT moveRequested(1); });
    connect(rotate_, &QAbstractButton::clicked, this, [this] { Q_EMIT rotateRequested(); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(); });
    setPage(page);
}

void PageTile::setPage(int page)
{
    // An unchanged page keeps its thumbnail state, so a refresh that reassigns the same page does
    // not bring back the spinner.
    if (page == page_)
        return;
    page_ = page;
    const QString n = QString::number(page + 1);
    setObjectName(QStringLiteral("page-") + n);
    label_->setText(QStringLiteral("Page ") + n);
    setAccessibleName(label_->text());
    const std::pair<GlyphButton*, QString> names[] = {
        {earlier_, QStringLiteral("Move page %1 earlier").arg(n)},
        {later_, QStringLiteral("Move page %1 later").arg(n)},
        {rotate_, QStringLiteral("Rotate page ") + n},
        {remove_, QStringLiteral("Remove page ") + n},
    };
    for (const auto& [button, name] : names) {
        button->setToolTip(name);
        button->setAccessibleName(name);
    }
    state_ = Thumbnail::pending;
    turns_ = 0;
    view_->display(state_, {});
}

void PageTile::setThumbnail(Thumbnail state, const QImage& image, int quarterTurns)
{
    state_ = state;
    // Quarter turns are normalised into 0 to 3, even when negative: -1 gives ((-1 % 4) + 4) % 4 =
    // 3, and 5 gives 1.
    turns_ = ((quarterTurns % 4) + 4) % 4;
    QImage shown = image;
    if (state == Thumbnail::ready && turns_ != 0) {
        shown = image.transformed(QTransform().rotate(90.0 * turns_));
        shown.setDevicePixelRatio(image.devicePixelRatio());
    }
    view_->display(state, shown);
    // Only a failed thumbnail gets a tooltip; the accessible name is "Original page N" when ready
    // and otherwise that tooltip, which is empty while pending.
    view_->setToolTip(state == Thumbnail::failed ? texts::q(texts::previewUnavailable) : QString());
    view_->setAccessibleName(state == Thumbnail::ready ? QStringLiteral("Original page %1").arg(page_ + 1)
                                                       : view_->toolTip());
}

void PageTile::setActions(Actions actions)
{
    // Rotate has no flag and is never disabled here; the editor falls back to it when the button
    // it wants to focus is disabled.
    earlier_->setEnabled(actions.canMoveEarlier);
    later_->setEnabled(actions.canMoveLater);
    remove_->setEnabled(actions.canRemove);
}

void PageTile::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void PageTile::setDragged(bool dragged)
{
    if (dragged == dragged_)
        return;
    dragged_ = dragged;
    // Its place while it is carried elsewhere: faded, with a dashed outline.
    if (dragged) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.45);
        setGraphicsEffect(fade);
    } else {
        setGraphicsEffect(nullptr);
    }
    update();
}

void PageTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor accent = p.color(QPalette::Highlight);
    QColor edge = selected_ ? accent : p.color(QPalette::Midlight);
    QColor fill = selected_ ? accent : p.color(QPalette::WindowText);
    fill.setAlphaF(selected_ ? 0.12f : 0.03f);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (dragged_) {
        edge.setAlphaF(0.8f);
        painter.setPen(QPen(edge, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        return;
    }
    // The selected border is 1.5 wide and inset another half pixel so it stays inside the widget;
    // the fill is the accent at 12% or the text colour at 3%.
    painter.setPen(QPen(edge, selected_ ? 1.5 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(selected_ ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box, 12, 12);
    if (hasFocus()) {
        QColor ring = accent;
        ring.setAlphaF(0.55f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 10, 10);
    }
}

void PageTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press point stays in tile coordinates: it is the origin for the drag-distance test and
    // the grip that keeps the ghost held where the tile was held.
    pressAt_ = event->position().toPoint();
    dragging_ = false;
    setFocus(Qt::MouseFocusReason);
    // The press is reported before any click or drag, so the editor can settle the selection that
    // a drag will carry.
    Q_EMIT pressed(event->modifiers());
}

void PageTile::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    if (!dragging_) {
        // The drag starts once the Manhattan distance from the press reaches QApplication's
        // start-drag distance; a move of (4, 3) counts as 7.
        if ((at - *pressAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        Q_EMIT dragStarted(*pressAt_);
    }
    Q_EMIT dragMoved(event->globalPosition().toPoint());
}

void PageTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no recorded press, such as one after Escape cancelled the drag, emits
    // nothing.
    if (event->button() != Qt::LeftButton || !pressAt_)
        return;
    pressAt_.reset();
    if (dragging_) {
        dragging_ = false;
        Q_EMIT dragDropped(event->globalPosition().toPoint());
        return;
    }
    // A release that did not drag is a click, which lets the editor complete a choice it deferred
    // at the press.
    Q_EMIT clicked(event->modifiers());
}

void PageTile::keyPressEvent(QKeyEvent* event)
{
    if (dragging_ && event->key() == Qt::Key_Escape) {
        // Escape while dragging puts the page back instead of closing the palette.
        dragging_ = false;
        pressAt_.reset();
        Q_EMIT dragCancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageTile::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void PageTile::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace sorvane::app
