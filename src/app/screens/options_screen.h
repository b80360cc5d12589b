#pragma once

#include "app/screens/stage_screen.h"

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace sorvane::app {

class ElidedLabel;
class PaletteButton;
class ToggleSwitch;

// The options of the chosen action: what it makes, its settings, where results go, and the
// button that starts it.
class OptionsScreen : public StageScreen {
    Q_OBJECT

public:
    OptionsScreen(PaletteController& controller, QWidget* parent);
    void refresh() override;

private:
    void build();
    void addCapabilityFields(QVBoxLayout* column);
    void addQuality(QVBoxLayout* column);
    QString identity() const;

    QScrollArea* page_ = nullptr;
    QString identity_;
    QLabel* qualityLabel_ = nullptr;
    QSlider* quality_ = nullptr;
    ElidedLabel* saveTo_ = nullptr;
    ToggleSwitch* openAfter_ = nullptr;
    PaletteButton* start_ = nullptr;
    // Reads the controller into controls that show option values (switches of bool fields).
    std::vector<std::function<void()>> refreshers_;
};

// The start button's label: "Process N files" when one job per file runs over several files,
// otherwise the action's title.
QString startLabel(const PaletteController& controller);

} // namespace sorvane::app
