#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace sorvane::app {

// The bar between two tiles where dragged pages would land: an accent line with a dot at each
// end, drawn over the grid and letting the mouse through.
class DropIndicator : public QWidget {
    Q_OBJECT

public:
    explicit DropIndicator(QWidget* grid);
    // The line's centre from top to bottom, in the grid's coordinates; nothing hides it.
    void showLine(std::optional<QLineF> line);
    std::optional<QLineF> line() const { return line_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QLineF> line_;
};

// The picture of the dragged tile, smaller, that follows the pointer, with the number of pages
// carried when there are several.
class DragGhost : public QWidget {
    Q_OBJECT

public:
    static constexpr double scale = 0.6;

    DragGhost(QWidget* parent, const QPixmap& picture, int count);
    // Puts the picture under the pointer (in the parent's coordinates) where the tile was held.
    void follow(QPoint pointer, QPoint grip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    int count_;
};

} // namespace sorvane::app
