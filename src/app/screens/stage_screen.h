#pragma once

#include <QWidget>

namespace sorvane::app {

class PaletteController;

// The body of the panel for one stage. It is built when its stage is shown and read again from
// the controller on every change; text fields keep what the user typed.
class StageScreen : public QWidget {
    Q_OBJECT

public:
    StageScreen(PaletteController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {}

    virtual void refresh() = 0;
    // The control that takes the keyboard when the screen opens (its first field or its search),
    // or nullptr when the panel keeps it.
    virtual QWidget* initialFocus() const { return nullptr; }

protected:
    PaletteController& controller_;
};

} // namespace sorvane::app
