#pragma once

#include "app/editor/page_tile.h"
#include "app/screens/stage_screen.h"

#include <QImage>

#include <map>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace sorvane::app {

class GlyphButton;

// The page editor: the document's pages twelve at a time in two columns, each to move, turn or
// remove, and the buttons that save the new order as a new PDF. Each page's thumbnail is asked
// for once and kept while the editor is shown. A move, turn or removal updates the tiles in
// place: the grid keeps its scroll position, and the keyboard stays with the page it acted on.
class PdfEditorView : public StageScreen {
    Q_OBJECT

public:
    static constexpr int pagesPerWindow = 12;

    PdfEditorView(PaletteController& controller, QWidget* parent);
    void refresh() override;

    int firstIndex() const { return firstIndex_; }
    const std::vector<PageTile*>& tiles() const { return tiles_; }
    QString rangeText() const;

private:
    struct Thumbnail {
        PageTile::Thumbnail state = PageTile::Thumbnail::pending;
        QImage image;
    };

    // Which of a tile's buttons the keyboard was on when it acted, and on which page.
    enum class TileButton { earlier, later, rotate, remove };
    struct FocusAfter {
        int page;
        TileButton button;
    };

    void showWindow(int firstIndex);
    const Thumbnail& thumbnail(int page);
    void showThumbnail(PageTile* tile);
    PageTile* makeTile(std::size_t slot);
    void act(std::size_t slot, TileButton button);
    void restoreFocus(std::size_t removedSlot);

    int firstIndex_ = 0;
    std::map<int, Thumbnail> thumbnails_;
    std::vector<PageTile*> tiles_;
    std::optional<FocusAfter> focusAfter_;
    QScrollArea* scroll_;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QLabel* range_;
    GlyphButton* previous_;
    GlyphButton* next_;
};

} // namespace sorvane::app
