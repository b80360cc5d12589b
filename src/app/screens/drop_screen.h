#pragma once

#include "app/screens/stage_screen.h"

class QLabel;

namespace sorvane::app {

// The panel's body when nothing is selected: where to drop files, the shortcut, and a chooser.
class DropScreen : public StageScreen {
    Q_OBJECT

public:
    DropScreen(PaletteController& controller, QWidget* parent);
    void refresh() override;

private:
    QLabel* line_;
};

} // namespace sorvane::app
