#pragma once

#include <QSlider>

namespace sorvane::app {

// A horizontal slider over a few whole steps, drawn in the theme: a thin track filled in the
// primary colour up to a round thumb, with a mark at every step. Left and Right (and a click or a
// drag) change the value; the mouse wheel scrolls the page around it, and Up and Down move the
// focus as on the rest of the panel.
class StepSlider : public QSlider {
    Q_OBJECT

public:
    explicit StepSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the thumb's centre sits for a value, in this widget's coordinates.
    double positionOf(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int valueAt(double x) const;
    bool dragging_ = false;
};

} // namespace sorvane::app
