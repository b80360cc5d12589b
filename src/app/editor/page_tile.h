#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;

namespace sorvane::app {

class GlyphButton;

// One page in the editor: its thumbnail (a spinner while it loads, a broken-image glyph when it
// failed), "Page N", and the buttons to move it earlier or later, turn it and remove it. A press
// on the tile outside its buttons selects it; a press and a move past the drag distance drags it
// (the editor decides where it lands).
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
    // Drawn with the accent: part of the selection. Drawn faded: being dragged.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setDragged(bool dragged);
    bool isDragged() const { return dragged_; }

    GlyphButton* earlier() const { return earlier_; }
    GlyphButton* later() const { return later_; }
    GlyphButton* rotate() const { return rotate_; }
    GlyphButton* remove() const { return remove_; }

    static constexpr QSize thumbnailBox{150, 150};

Q_SIGNALS:
    void moveRequested(int delta);
    void rotateRequested();
    void removeRequested();
    // The mouse on the tile itself: a press (with its modifiers), a click that did not drag, and
    // a drag's start, moves, drop and abandonment, in global coordinates.
    void pressed(Qt::KeyboardModifiers modifiers);
    void clicked(Qt::KeyboardModifiers modifiers);
    void dragStarted(QPoint pressOffset);
    void dragMoved(QPoint global);
    void dragDropped(QPoint global);
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class ThumbnailView;

    int page_;
    QLabel* label_;
    Thumbnail state_ = Thumbnail::pending;
    int turns_ = 0;
    bool selected_ = false;
    bool dragged_ = false;
    std::optional<QPoint> pressAt_; // where the left button went down on the tile
    bool dragging_ = false;
    ThumbnailView* view_;
    GlyphButton* earlier_;
    GlyphButton* later_;
    GlyphButton* rotate_;
    GlyphButton* remove_;
};

} // namespace sorvane::app
