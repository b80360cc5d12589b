#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace sorvane::app {

class GlyphButton;

// One page in the editor: its thumbnail (a spinner while it loads, a broken-image glyph when it
// failed), "Page N", and the buttons to move it earlier or later, turn it and remove it.
class PageTile : public QWidget {
    Q_OBJECT

public:
    enum class Thumbnail { pending, failed, ready };
    struct Actions {
        bool canMoveEarlier;
        bool canMoveLater;
        bool canRemove;
    };

    PageTile(int page, QWidget* parent);

    int page() const { return page_; }
    // Shows another page in this tile: its number, its buttons' names; the thumbnail follows.
    void setPage(int page);
    // The thumbnail shown, already turned by the page's rotation.
    void setThumbnail(Thumbnail state, const QImage& image, int quarterTurns);
    Thumbnail thumbnailState() const { return state_; }
    int quarterTurns() const { return turns_; }
    void setActions(Actions actions);

    GlyphButton* earlier() const { return earlier_; }
    GlyphButton* later() const { return later_; }
    GlyphButton* rotate() const { return rotate_; }
    GlyphButton* remove() const { return remove_; }

    static constexpr QSize thumbnailBox{150, 150};

Q_SIGNALS:
    void moveRequested(int delta);
    void rotateRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class ThumbnailView;

    int page_;
    QLabel* label_;
    Thumbnail state_ = Thumbnail::pending;
    int turns_ = 0;
    ThumbnailView* view_;
    GlyphButton* earlier_;
    GlyphButton* later_;
    GlyphButton* rotate_;
    GlyphButton* remove_;
};

} // namespace sorvane::app
