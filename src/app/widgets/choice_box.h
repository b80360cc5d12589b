#pragma once

#include <QComboBox>

namespace sorvane::app {

// A drop-down drawn in the theme (the text fields' rounded outline, a chevron at the right). It
// changes its choice only when the user means it: the mouse wheel scrolls the page around it
// unless its list is open, and Up and Down move the focus as on the rest of the panel, while
// Space, Alt+Down or a click open the list.
class ChoiceBox : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvane::app
