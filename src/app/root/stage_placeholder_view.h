#pragma once

#include <QWidget>

class QLabel;

namespace sorvane::app {

class PaletteController;

// A plain view of the controller until the palette screens exist: the stage, the message line
// and a one-line summary of what the stage shows. Rebuilt on every change of the controller.
class StagePlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit StagePlaceholderView(PaletteController& controller, QWidget* parent = nullptr);

private:
    void rebuild();

    PaletteController& controller_;
    QLabel* stage_;
    QLabel* message_;
    QLabel* summary_;
};

} // namespace sorvane::app
