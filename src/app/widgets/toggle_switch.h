#pragma once

#include <QAbstractButton>

namespace sorvane::app {

// An on/off switch: a pill track with a round thumb, primary when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    ToggleSwitch(const QString& name, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvane::app
