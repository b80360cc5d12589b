#pragma once

#include "app/screens/stage_screen.h"

class QLabel;

namespace sorvane::app {

class ChoiceBox;
class PaletteButton;
class ToggleSwitch;

// The settings: launch at login, the global shortcut, the pointer gesture, file anchoring,
// permissions, and what the app does with files; each control asks the host and shows the
// snapshot it returns.
class SettingsView : public StageScreen {
    Q_OBJECT

public:
    SettingsView(PaletteController& controller, QWidget* parent);
    void refresh() override;

private:
    PaletteButton* login_;
    QLabel* loginStatus_;
    ChoiceBox* shortcut_;
    QLabel* shortcutStatus_;
    ToggleSwitch* gesture_;
    QLabel* gestureStatus_;
    PaletteButton* anchoring_;
    QLabel* permissionState_;
};

} // namespace sorvane::app
