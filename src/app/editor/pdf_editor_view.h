#pragma once

#include "app/editor/page_tile.h"
#include "app/screens/stage_screen.h"

#include <QImage>

#include <map>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace sorvane::app {

class GlyphButton;

// The page editor: the document's pages twelve at a time in two columns, each to move, turn or
// remove, and the buttons that save the new order as a new PDF. Each page's thumbnail is asked
// for once and kept while the editor is shown.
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

    void showWindow(int firstIndex);
    const Thumbnail& thumbnail(int page);
    void showThumbnail(PageTile* tile);

    int firstIndex_ = 0;
    std::map<int, Thumbnail> thumbnails_;
    std::vector<PageTile*> tiles_;
    QScrollArea* scroll_;
    QWidget* grid_ = nullptr;
    QLabel* range_;
    GlyphButton* previous_;
    GlyphButton* next_;
};

} // namespace sorvane::app
