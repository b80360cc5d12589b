/*
 * Builds the page editor screen: a headline, a scrolled two-column grid of page tiles, window
 * navigation and the save buttons. The controller's page order is shown one window of
 * pagesPerWindow positions at a time, and refresh reconciles the tiles with that order, the
 * selection, any drag and the keyboard's place. Tile buttons reach act, and presses and drags
 * reach the selection and drag methods. Before calling the controller, an action sets focusAfter_,
 * which refresh and restoreFocus read and clear. Thumbnails are requested from the bridge once per
 * page, cached by page number, and shown on whichever tile holds that page when they arrive.
 */
#include "app/editor/pdf_editor_view.h"

#include "app/bridge/mac_bridge.h"
#include "app/controller/palette_controller.h"
#include "app/editor/page_drag.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/palette_style.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane::app {

PdfEditorView::PdfEditorView(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("editor-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);
    QLabel* headline = makeLabel(texts::q(texts::editorHeadline), TextRole::headline, this);
    column->addWidget(headline);
    QLabel* line = makeLabel(texts::q(texts::editorLine), TextRole::body, this, secondaryText);
    line->setWordWrap(true);
    column->addWidget(line);

    scroll_ = makeScrollArea(this);
    scroll_->setObjectName(QStringLiteral("editor-pages"));
    grid_ = new QWidget(scroll_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 2, 4, 2);
    gridLayout_->setSpacing(10);
    // Tiles fill rows 0 to pagesPerWindow / 2 − 1, two to a row; the stretch on the row after them
    // keeps a short last window against the top.
    gridLayout_->setRowStretch(pagesPerWindow / 2, 1);
    scroll_->setWidget(grid_);
    styleScrollArea(scroll_);
    // The indicator is a child of the grid, so its line is in the grid coordinates that dropAt
    // computes.
    indicator_ = new DropIndicator(grid_);
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(30);
    connect(scrollTimer_, &QTimer::timeout, this, [this] { autoScroll(); });
    column->addWidget(scroll_, 1);

    auto* nav = new QHBoxLayout;
    previous_ = new GlyphButton(Glyph::chevronLeft, texts::q(texts::previousPages), this, 32);
    previous_->setObjectName(QStringLiteral("editor-previous"));
    next_ = new GlyphButton(Glyph::chevronRight, texts::q(texts::nextPages), this, 32);
    next_->setObjectName(QStringLiteral("editor-next"));
    range_ = makeLabel({}, TextRole::small, this, secondaryText);
    range_->setObjectName(QStringLiteral("editor-range"));
    range_->setAlignment(Qt::AlignCenter);
    nav->addWidget(previous_);
    nav->addWidget(range_, 1);
    nav->addWidget(next_);
    column->addLayout(nav);
    // Previous and next move by a whole window; showWindow stops at 0, and refresh pulls a start
    // past the end back to the last window.
    connect(previous_, &QAbstractButton::clicked, this, [this] { showWindow(firstIndex_ - pagesPerWindow); });
    connect(next_, &QAbstractButton::clicked, this, [this] { showWindow(firstIndex_ + pagesPerWindow); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* folder =
        new PaletteButton(PaletteButton::Variant::outlined, texts::q(texts::saveFolder), this, Glyph::folder);
    folder->setObjectName(QStringLiteral("editor-folder"));
    auto* save = new PaletteButton(PaletteButton::Variant::filled, texts::q(texts::saveNewPdf), this);
    save->setObjectName(QStringLiteral("editor-save"));
    actions->addWidget(folder);
    actions->addWidget(save, 1);
    column->addLayout(actions);
    connect(folder, &QAbstractButton::clicked, this, [this] { controller_.chooseFolder(); });
    connect(save, &QAbstractButton::clicked, this, [this] { controller_.start(); });
    installShortcuts();
    refresh();
}

QString PdfEditorView::rangeText() const
{
    const int count = static_cast<int>(controller_.pageOrder().size());
    // visible counts the pages left from firstIndex_, at most a window: with 10 pages and
    // firstIndex_ 8 it is 2 when the window holds at least 2, and the text reads "9–10 of 10
    // pages"; a single page reads "page".
    const int visible = std::clamp(count - firstIndex_, 0, pagesPerWindow);
    return QString::number(firstIndex_ + 1) + QStringLiteral("\u2013") + QString::number(firstIndex_ + visible) +
           QStringLiteral(" of ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
}

void PdfEditorView::showWindow(int firstIndex)
{
    firstIndex_ = std::max(0, firstIndex);
    refresh();
    scroll_->ensureVisible(0, 0);
}

void PdfEditorView::refresh()
{
    // With windows of 6 and 13 pages left, a start of 18 falls back to (13 − 1) / 6 × 6 = 12.
    const auto& order = controller_.pageOrder();
    const int count = static_cast<int>(order.size());
    // Removing the last page of the last window moves back to the window before it.
    if (firstIndex_ >= count)
        firstIndex_ = count > 0 ? (count - 1) / pagesPerWindow * pagesPerWindow : 0;
    // A page moved by the keyboard or a drop is shown where it went, in whichever window.
    if (focusAfter_ && focusAfter_->follow) {
        // The page's new position picks the window: position 14 with windows of 6 gives 14 / 6 × 6
        // = 12.
        const int position = positionOf(focusAfter_->page);
        if (position >= 0 && (position < firstIndex_ || position >= firstIndex_ + pagesPerWindow))
            firstIndex_ = position / pagesPerWindow * pagesPerWindow;
    }
    // Removed pages leave the selection.
    std::erase_if(selected_, [&](int page) { return std::find(order.begin(), order.end(), page) == order.end(); });
    // An anchor whose page was removed is dropped, so the next Shift press starts from the pressed
    // page.
    if (anchor_ && positionOf(*anchor_) < 0)
        anchor_.reset();
    const bool group = selected_.size() > 1;
    const auto carried = drag_ ? std::set<int>(drag_->pages.begin(), drag_->pages.end()) : std::set<int>();
    const auto visible = static_cast<std::size_t>(std::clamp(count - firstIndex_, 0, pagesPerWindow));

    // The tiles stay; each slot shows the page now at its position.
    std::optional<std::size_t> removedSlot;
    // The slot that showed the focus page is found before the slots are reassigned; if that page
    // has left the window, restoreFocus gives the keyboard to whatever tile then holds that slot.
    if (focusAfter_) {
        for (std::size_t slot = 0; slot < tiles_.size(); ++slot)
            if (tiles_[slot]->page() == focusAfter_->page)
                removedSlot = slot;
    }
    // Surplus tiles leave from the end; they are hidden at once, and deleteLater defers their
    // destruction so a tile whose own signal led here is not destroyed while that call is still
    // running.
    while (tiles_.size() > visible) {
        PageTile* tile = tiles_.back();
        tiles_.pop_back();
        gridLayout_->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    while (tiles_.size() < visible)
        tiles_.push_back(makeTile(tiles_.size()));
    for (std::size_t slot = 0; slot < visible; ++slot) {
        const int position = firstIndex_ + static_cast<int>(slot);
        PageTile* tile = tiles_[slot];
        const int page = order[static_cast<std::size_t>(position)];
        tile->setPage(page);
        const bool selected = selected_.count(page) != 0;
        // A selected page's bin removes the whole selection, which may not take every page.
        const int removed = selected && group ? static_cast<int>(selected_.size()) : 1;
        // Earlier is enabled unless the page is first, later unless it is last, and the bin only
        // if a page would remain: with 5 pages and 2 selected, a selected tile's bin leaves 3 and
        // is enabled; with all 3 of 3 selected it would leave none.
        tile->setActions({position > 0, position < count - 1, count - removed >= 1});
        tile->setSelected(selected);
        tile->setDragged(carried.count(page) != 0);
        showThumbnail(tile);
    }
    restoreFocus(removedSlot.value_or(0));

    range_->setText(rangeText());
    previous_->setEnabled(firstIndex_ != 0);
    next_->setEnabled(firstIndex_ + pagesPerWindow < count);
}

PageTile* PdfEditorView::makeTile(std::size_t slot)
{
    auto* tile = new PageTile(-1, grid_);
    const int row = static_cast<int>(slot) / 2;
    const int column = static_cast<int>(slot) % 2;
    gridLayout_->addWidget(tile, row, column);
    // Button signals capture the slot, and act reads the page from the tile now in it; press and
    // drag signals capture the tile itself.
    connect(tile, &PageTile::moveRequested, this,
            [this, slot](int delta) { act(slot, delta < 0 ? TileButton::earlier : TileButton::later); });
    connect(tile, &PageTile::rotateRequested, this, [this, slot] { act(slot, TileButton::rotate); });
    connect(tile, &PageTile::removeRequested, this, [this, slot] { act(slot, TileButton::remove); });
    connect(tile, &PageTile::pressed, this, [this, tile](Qt::KeyboardModifiers keys) { press(tile, keys); });
    connect(tile, &PageTile::clicked, this, [this, tile](Qt::KeyboardModifiers keys) { click(tile, keys); });
    connect(tile, &PageTile::dragStarted, this, [this, tile](QPoint grip) { startDrag(tile, grip); });
    connect(tile, &PageTile::dragMoved, this, [this](QPoint global) { moveDrag(global); });
    connect(tile, &PageTile::dragDropped, this, [this](QPoint global) { finishDrag(global); });
    connect(tile, &PageTile::dragCancelled, this, [this] { endDrag(); });
    installTileShortcuts(tile);
    tile->show();
    indicator_->raise();
    return tile;
}

void PdfEditorView::act(std::size_t slot, TileButton button)
{
    if (slot >= tiles_.size())
        return;
    const int position = firstIndex_ + static_cast<int>(slot);
    const int page = tiles_[slot]->page();
    // The keyboard follows the page it acted on, when it was on that page's button.
    const QWidget* focused = QApplication::focusWidget();
    focusAfter_.reset();
    // The keyboard's place is recorded only when focus is inside this tile; without follow set,
    // refresh keeps the current window.
    if (focused && tiles_[slot]->isAncestorOf(focused))
        focusAfter_ = FocusAfter{page, button};
    // The buttons of a page in a selection act on the whole selection.
    const std::vector<int> pages = pagesActedOn(page);
    const bool one = pages.size() == 1;
    switch (button) {
    case TileButton::earlier:
    case TileButton::later: {
        const int delta = button == TileButton::earlier ? -1 : 1;
        if (one)
            controller_.movePage(position, delta);
        else
            controller_.movePages(pages, delta);
        break;
    }
    case TileButton::rotate:
        // Rotation goes by page number, while a single move goes by position.
        if (one)
            controller_.rotatePage(page);
        else
            controller_.rotatePages(pages);
        break;
    case TileButton::remove:
        if (one)
            controller_.removePage(page);
        else
            controller_.removePages(pages);
        break;
    case TileButton::tile:
        break;
    }
    focusAfter_.reset();
}

void PdfEditorView::restoreFocus(std::size_t removedSlot)
{
    if (!focusAfter_)
        return;
    const FocusAfter wanted = *focusAfter_;
    focusAfter_.reset();
    if (tiles_.empty())
        return;
    // The fallback slot is clamped to the last tile: if the focused page was the last of three
    // tiles, in slot 2, and is removed, the tile in slot 1 takes the keyboard.
    PageTile* tile = nullptr;
    for (PageTile* candidate : tiles_)
        if (candidate->page() == wanted.page)
            tile = candidate;
    TileButton kind = wanted.button;
    if (!tile) {
        // The page left this window (removed, or moved past its edge): the tile now in its
        // place takes the keyboard.
        tile = tiles_[std::min(removedSlot, tiles_.size() - 1)];
    }
    // The array is indexed by the TileButton value, so its order must match that enum's: earlier,
    // later, rotate, remove, tile.
    QWidget* buttons[] = {tile->earlier(), tile->later(), tile->rotate(), tile->remove(), tile};
    QWidget* target = buttons[static_cast<int>(kind)];
    // A disabled target, such as earlier on what is now the first page, falls back to rotate,
    // which setActions never disables.
    if (!target->isEnabled())
        target = tile->rotate();
    target->setFocus(Qt::OtherFocusReason);
    // Only as far as needed to keep the focused button in view; a tile in view does not move.
    scroll_->ensureWidgetVisible(target, 10, 10);
}

const PdfEditorView::Thumbnail& PdfEditorView::thumbnail(int page)
{
    // Entries are keyed by original page number, so a moved page keeps its image, and a page with
    // any entry, failed ones included, is never requested again.
    auto found = thumbnails_.find(page);
    if (found != thumbnails_.end())
        return found->second;
    // The new entry is returned at once in its default state and filled in when the bridge
    // answers; with no file it is marked failed and nothing is requested.
    Thumbnail& entry = thumbnails_[page];
    if (controller_.files().empty()) {
        entry.state = PageTile::Thumbnail::failed;
        return entry;
    }
    // Sharp on this screen: the host renders at the pixel ratio and still fits 150 × 190 points.
    const double scale = devicePixelRatioF();
    QPointer<PdfEditorView> self(this);
    controller_.bridge().thumbnail(
        controller_.files().front().path, page, scale, [self, page, scale](CallOutcome outcome) {
            if (!self)
                return;
            Thumbnail& done = self->thumbnails_[page];
            QImage image;
            if (!outcome.failed() && outcome.value().isBytes()) {
                const auto& bytes = outcome.value().asBytes();
                // A failed call, a value other than bytes, or bytes that do not decode leave the
                // image null and mark the page failed.
                image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
            }
            if (image.isNull()) {
                done.state = PageTile::Thumbnail::failed;
            } else {
                // The pixels are tagged with the ratio they were rendered at, so the view shows
                // them at their size in points.
                image.setDevicePixelRatio(scale);
                done.state = PageTile::Thumbnail::ready;
                done.image = image;
            }
            for (PageTile* tile : self->tiles_)
                if (tile->page() == page)
                    self->showThumbnail(tile);
        });
    return entry;
}

void PdfEditorView::showThumbnail(PageTile* tile)
{
    const int page = tile->page();
    const Thumbnail& entry = thumbnail(page);
    const auto& rotations = controller_.rotations();
    // Rotations are keyed by the page number as text and hold degrees: 270 gives 3 quarter turns,
    // and -90 gives -1, which setThumbnail turns into 3.
    auto turned = rotations.find(std::to_string(page));
    const int degrees = turned == rotations.end() ? 0 : turned->second;
    tile->setThumbnail(entry.state, entry.image, degrees / 90);
}

} // namespace sorvane::app
