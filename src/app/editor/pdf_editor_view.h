#pragma once

#include "app/editor/page_tile.h"
#include "app/screens/stage_screen.h"

#include <QImage>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QTimer;

namespace sorvane::app {

class DragGhost;
class DropIndicator;
class GlyphButton;

// The page editor: the document's pages twelve at a time in two columns, each to move, turn or
// remove, and the buttons that save the new order as a new PDF. Each page's thumbnail is asked
// for once and kept while the editor is shown. A move, turn or removal updates the tiles in
// place: the grid keeps its scroll position, and the keyboard stays with the page it acted on.
// Several pages can be selected (click, Ctrl+click, Shift+click, Ctrl+A, Shift+arrows) and turned,
// removed or moved together; pages are dragged to a new place with the mouse or moved one place
// with Ctrl+Left and Ctrl+Right; Ctrl+Z takes a change back, Ctrl+Shift+Z and Ctrl+Y do it again.
class PdfEditorView : public StageScreen {
    Q_OBJECT

public:
    static constexpr int pagesPerWindow = 12;

    PdfEditorView(PaletteController& controller, QWidget* parent);
    void refresh() override;

    int firstIndex() const { return firstIndex_; }
    const std::vector<PageTile*>& tiles() const { return tiles_; }
    QString rangeText() const;
    // The selected pages (original page indexes), in their order in the document being edited.
    std::vector<int> selectedPages() const;
    // While a drag is on: the place in the page order where the pages would land, if dropped now.
    std::optional<int> dropPosition() const { return drag_ ? drag_->target : std::nullopt; }

private:
    struct Thumbnail {
        PageTile::Thumbnail state = PageTile::Thumbnail::pending;
        QImage image;
    };

    // Which of a tile's controls the keyboard was on when it acted, and on which page.
    enum class TileButton { earlier, later, rotate, remove, tile };
    struct FocusAfter {
        int page;
        TileButton button;
        bool follow = false; // show the window that holds the page, even if it left this one
    };
    struct Drag {
        std::vector<int> pages;
        QPoint grip; // where the tile was held, in its own coordinates
        QPoint pointer;
        std::optional<int> target;
        QPointer<DragGhost> ghost;
    };

    void showWindow(int firstIndex);
    const Thumbnail& thumbnail(int page);
    void showThumbnail(PageTile* tile);
    PageTile* makeTile(std::size_t slot);
    void act(std::size_t slot, TileButton button);
    void restoreFocus(std::size_t removedSlot);
    int positionOf(int page) const;

    // Selection.
    std::vector<int> pagesActedOn(int page) const;
    void press(PageTile* tile, Qt::KeyboardModifiers modifiers);
    void click(PageTile* tile, Qt::KeyboardModifiers modifiers);
    void selectRange(int fromPage, int toPage);
    void showSelection();

    // Keyboard.
    void installShortcuts();
    void installTileShortcuts(PageTile* tile);
    PageTile* focusedTile() const;
    std::optional<FocusAfter> keyboardPlace() const;
    void moveByKey(int delta);
    void extendByKey(int step);
    void selectAll();
    void undoOrRedo(bool redo);

    // Dragging.
    void startDrag(PageTile* tile, QPoint grip);
    void moveDrag(QPoint global);
    void finishDrag(QPoint global);
    void endDrag();
    void autoScroll();
    // Where pages dropped at the point (global) would land, and the bar that shows it.
    std::optional<std::pair<int, QLineF>> dropAt(QPoint global) const;

    int firstIndex_ = 0;
    std::map<int, Thumbnail> thumbnails_;
    std::vector<PageTile*> tiles_;
    std::optional<FocusAfter> focusAfter_;
    std::set<int> selected_;
    std::optional<int> anchor_;          // the page a Shift range starts from
    std::optional<int> collapseOnClick_; // a press on a selected page selects it alone on release
    std::optional<Drag> drag_;
    QScrollArea* scroll_;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    DropIndicator* indicator_ = nullptr;
    QTimer* scrollTimer_ = nullptr;
    QLabel* range_;
    GlyphButton* previous_;
    GlyphButton* next_;
};

} // namespace sorvane::app
