// The page editor's selection, its keys and dragging pages with the mouse.
#include "app/controller/palette_controller.h"
#include "app/editor/page_drag.h"
#include "app/editor/pdf_editor_view.h"
#include "app/widgets/glyph_button.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sorvane::app {

// Pages are original page numbers; a position is a page's index in the controller's current order,
// found by a linear search, or -1 when the page is not in it.
int PdfEditorView::positionOf(int page) const
{
    const auto& order = controller_.pageOrder();
    auto found = std::find(order.begin(), order.end(), page);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

// The selection is a set of page numbers; this lists it in document order, so with order [3, 0, 1]
// and {0, 3} selected it returns [3, 0].
std::vector<int> PdfEditorView::selectedPages() const
{
    std::vector<int> out;
    for (int page : controller_.pageOrder())
        if (selected_.count(page))
            out.push_back(page);
    return out;
}

std::vector<int> PdfEditorView::pagesActedOn(int page) const
{
    // A page stands for the whole selection only when it belongs to a selection of two or more;
    // otherwise a button or drag on it acts on it alone.
    if (selected_.size() > 1 && selected_.count(page))
        return selectedPages();
    return {page};
}

void PdfEditorView::press(PageTile* tile, Qt::KeyboardModifiers modifiers)
{
    const int page = tile->page();
    collapseOnClick_.reset();
    // Ctrl toggles the page (erase returns 0 when it was absent) and makes it the anchor; Shift
    // selects from the anchor, or from the page itself when there is none.
    if (modifiers & Qt::ControlModifier) {
        if (!selected_.erase(page))
            selected_.insert(page);
        anchor_ = page;
    } else if (modifiers & Qt::ShiftModifier) {
        selectRange(anchor_.value_or(page), page);
    } else if (selected_.count(page) && selected_.size() > 1) {
        // The selection stays for a drag; a plain click selects this page alone.
        collapseOnClick_ = page;
    } else {
        selected_ = {page};
        anchor_ = page;
    }
    showSelection();
}

void PdfEditorView::click(PageTile* tile, Qt::KeyboardModifiers modifiers)
{
    const int page = tile->page();
    // The deferred collapse happens only for an unmodified click on the page that set it;
    // startDrag clears it, so a drag keeps the group.
    if (collapseOnClick_ == page && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
        selected_ = {page};
        anchor_ = page;
        showSelection();
    }
    collapseOnClick_.reset();
}

void PdfEditorView::selectRange(int fromPage, int toPage)
{
    const auto& order = controller_.pageOrder();
    int from = positionOf(fromPage);
    int to = positionOf(toPage);
    // An unknown start page falls back to the end position, selecting that page alone; an unknown
    // end page leaves the selection as it was.
    if (from < 0)
        from = to;
    if (to < 0)
        return;
    if (!anchor_)
        anchor_ = fromPage;
    selected_.clear();
    // The range runs over positions, not page numbers: with order [2, 0, 1, 3], a range from page
    // 0 to page 3 covers positions 1 to 3 and selects 0, 1 and 3.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        selected_.insert(order[static_cast<std::size_t>(i)]);
}

void PdfEditorView::showSelection()
{
    refresh();
}

void PdfEditorView::installShortcuts()
{
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { moveByKey(-1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { moveByKey(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_A), [this] { selectAll(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoOrRedo(false); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { undoOrRedo(true); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undoOrRedo(true); }},
    };
    for (const auto& [sequence, run] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        // The editor fills the panel: its keys work wherever the keyboard is in it.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, run);
    }
}

void PdfEditorView::installTileShortcuts(PageTile* tile)
{
    // Only while the keyboard is on a page: elsewhere Shift+Up and Shift+Down move the focus as
    // on every panel.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::SHIFT | Qt::Key_Left), -1},
        {QKeySequence(Qt::SHIFT | Qt::Key_Right), 1},
        {QKeySequence(Qt::SHIFT | Qt::Key_Up), -2},
        {QKeySequence(Qt::SHIFT | Qt::Key_Down), 2},
    };
    // Left and right step one position and up and down two, a row of the two-column grid; each
    // shortcut belongs to its tile, so it fires only while focus is in that tile.
    for (const auto& [sequence, step] : keys) {
        auto* shortcut = new QShortcut(sequence, tile);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { extendByKey(step); });
    }
}

PageTile* PdfEditorView::focusedTile() const
{
    const QWidget* focused = QApplication::focusWidget();
    for (PageTile* tile : tiles_)
        if (focused && (tile == focused || tile->isAncestorOf(focused)))
            return tile;
    return nullptr;
}

std::optional<PdfEditorView::FocusAfter> PdfEditorView::keyboardPlace() const
{
    PageTile* tile = focusedTile();
    if (!tile)
        return std::nullopt;
    const QWidget* focused = QApplication::focusWidget();
    // Which part of the tile has the keyboard is recorded so that, after a change, restoreFocus
    // can put it on the same button of the same page.
    TileButton kind = TileButton::tile;
    if (focused == tile->earlier())
        kind = TileButton::earlier;
    else if (focused == tile->later())
        kind = TileButton::later;
    else if (focused == tile->rotate())
        kind = TileButton::rotate;
    else if (focused == tile->remove())
        kind = TileButton::remove;
    return FocusAfter{tile->page(), kind};
}

void PdfEditorView::moveByKey(int delta)
{
    if (drag_)
        return;
    std::optional<FocusAfter> place = keyboardPlace();
    std::vector<int> pages;
    // With the keyboard on a tile, its page or its selection moves; otherwise the selection moves
    // and the keyboard goes to its first page when moving earlier, or its last when moving later.
    if (place) {
        pages = pagesActedOn(place->page);
    } else {
        pages = selectedPages();
        if (pages.empty())
            return;
        place = FocusAfter{delta < 0 ? pages.front() : pages.back(), TileButton::tile};
    }
    // follow makes refresh switch to the window where the page lands; focusAfter_ is set only
    // around the controller call, so only a refresh made during that call uses it.
    place->follow = true;
    focusAfter_ = place;
    if (pages.size() == 1)
        controller_.movePage(positionOf(pages.front()), delta);
    else
        controller_.movePages(pages, delta);
    focusAfter_.reset();
}

void PdfEditorView::extendByKey(int step)
{
    const std::optional<FocusAfter> place = keyboardPlace();
    const auto& order = controller_.pageOrder();
    if (drag_ || !place || order.empty())
        return;
    // Steps are clamped to the order: in a 9-page document, Shift+Down from position 8 stays at 8
    // and Shift+Up from position 1 goes to 0.
    const int to = std::clamp(positionOf(place->page) + step, 0, static_cast<int>(order.size()) - 1);
    const int page = order[static_cast<std::size_t>(to)];
    if (!anchor_ || selected_.empty())
        anchor_ = place->page;
    selectRange(*anchor_, page);
    focusAfter_ = FocusAfter{page, TileButton::tile, true};
    refresh();
}

void PdfEditorView::selectAll()
{
    const auto& order = controller_.pageOrder();
    if (drag_ || order.empty())
        return;
    selected_ = std::set<int>(order.begin(), order.end());
    anchor_ = order.front();
    focusAfter_ = keyboardPlace();
    refresh();
}

void PdfEditorView::undoOrRedo(bool redo)
{
    if (drag_)
        return;
    // The keyboard stays on its page when the page is still in this window.
    focusAfter_ = keyboardPlace();
    if (redo)
        controller_.redoPageEdit();
    else
        controller_.undoPageEdit();
    focusAfter_.reset();
}

void PdfEditorView::startDrag(PageTile* tile, QPoint grip)
{
    const int page = tile->page();
    if (!selected_.count(page)) {
        selected_ = {page};
        anchor_ = page;
    }
    collapseOnClick_.reset();
    Drag drag;
    drag.pages = pagesActedOn(page);
    drag.grip = grip;
    drag.ghost = new DragGhost(this, tile->grab(), static_cast<int>(drag.pages.size()));
    drag_ = std::move(drag);
    // The timer runs autoScroll every 30 ms for as long as the drag lasts, and the refresh fades
    // every carried tile.
    scrollTimer_->start();
    refresh();
}

void PdfEditorView::moveDrag(QPoint global)
{
    if (!drag_)
        return;
    drag_->pointer = global;
    if (drag_->ghost)
        drag_->ghost->follow(mapFromGlobal(global), drag_->grip);
    const auto drop = dropAt(global);
    drag_->target = drop ? std::optional<int>(drop->first) : std::nullopt;
    indicator_->showLine(drop ? std::optional<QLineF>(drop->second) : std::nullopt);
}

void PdfEditorView::finishDrag(QPoint global)
{
    if (!drag_)
        return;
    moveDrag(global);
    const std::optional<int> target = drag_->target;
    const std::vector<int> pages = drag_->pages;
    // Target and pages are copied before endDrag resets drag_; the keyboard then goes back to the
    // tile it is on, normally the pressed one, which took focus at the press, or else to the first
    // carried page.
    const int held = focusedTile() ? focusedTile()->page() : pages.front();
    endDrag();
    if (!target)
        return;
    focusAfter_ = FocusAfter{held, TileButton::tile, true};
    controller_.movePagesTo(pages, *target);
    focusAfter_.reset();
}

void PdfEditorView::endDrag()
{
    if (!drag_)
        return;
    if (drag_->ghost)
        drag_->ghost->deleteLater();
    drag_.reset();
    scrollTimer_->stop();
    indicator_->showLine(std::nullopt);
    refresh();
}

void PdfEditorView::autoScroll()
{
    if (!drag_)
        return;
    // Near the top or bottom edge of the pages, or past it, they scroll: faster nearer the edge.
    constexpr double zone = 36;
    const QWidget* port = scroll_->viewport();
    const QPoint at = port->mapFromGlobal(drag_->pointer);
    if (at.x() < -zone || at.x() > port->width() + zone)
        return;
    // Depth is how far into the 36-point band the pointer is, capped at 36, and each tick scrolls
    // depth / 36 × 18 pixels: 18 at the top edge, 9 halfway into the band, still 18 far above it;
    // near the bottom the sign flips and it scrolls down.
    double depth = 0;
    if (at.y() < zone)
        depth = std::min(zone, zone - at.y());
    else if (at.y() > port->height() - zone)
        depth = -std::min(zone, at.y() - (port->height() - zone));
    if (depth == 0)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before - static_cast<int>(std::lround(depth / zone * 18)));
    // After the content has moved under a still pointer the drop target is recomputed; at the end
    // of the scroll range the value stays the same and nothing is redone.
    if (bar->value() != before)
        moveDrag(drag_->pointer);
}

std::optional<std::pair<int, QLineF>> PdfEditorView::dropAt(QPoint global) const
{
    const QWidget* port = scroll_->viewport();
    const QRect reach = QRect(port->mapToGlobal(QPoint(0, 0)), port->size()).adjusted(-24, -24, 24, 24);
    if (tiles_.empty() || !reach.contains(global))
        return std::nullopt;
    const QPoint at = grid_->mapFromGlobal(global);
    // The nearest tile, and its half the pointer is on: before it or after it.
    std::size_t nearest = 0;
    double best = -1;
    for (std::size_t slot = 0; slot < tiles_.size(); ++slot) {
        const QRect box = tiles_[slot]->geometry();
        // The distance is from the pointer to the nearest point of each tile's rectangle, zero
        // inside it; squared distances compare like distances, and on a tie the earlier slot wins.
        const double dx = std::max({box.left() - at.x(), 0, at.x() - box.right()});
        const double dy = std::max({box.top() - at.y(), 0, at.y() - box.bottom()});
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = slot;
        }
    }
    const QRectF box = QRectF(tiles_[nearest]->geometry());
    const bool before = at.x() < box.center().x();
    const double gap = gridLayout_->horizontalSpacing() / 2.0;
    const double x = std::clamp(before ? box.left() - gap : box.right() + gap, 5.0, grid_->width() - 5.0);
    // The target is a position in the whole order: with firstIndex_ 12, the nearest tile in slot 3
    // and the pointer on its right half, it is 12 + 3 + 1 = 16.
    const int position = firstIndex_ + static_cast<int>(nearest) + (before ? 0 : 1);
    return std::pair{position, QLineF(x, box.top() + 6, x, box.bottom() - 6)};
}

} // namespace sorvane::app
