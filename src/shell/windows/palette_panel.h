#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace sorvane {

// The borderless floating palette window: translucent, above other windows, taking the keyboard
// while shown. It paints the backdrop under the hosted UI (the wheel's material or a rounded
// panel); Escape asks to dismiss it.
class PalettePanel : public QWidget {
public:
    PalettePanel();
    std::function<void()> onDismiss;
    // Called when the window loses the activation (used where presses elsewhere cannot be seen).
    std::function<void()> onDeactivated;
    // Called after a resize or a change of screen, when shapes must be recomputed.
    std::function<void()> onGeometryChanged;

    // The outline to fill (widget coordinates) and its colour.
    void setBackdrop(QPainterPath outline, QColor fill);
    // Fades in over 0.16 s from transparent.
    void fadeIn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPainterPath outline_;
    QColor fill_;
    QPropertyAnimation* fade_ = nullptr;
};

} // namespace sorvane
