#pragma once

#include "app/screens/stage_screen.h"

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace sorvane::app {

class ElidedLabel;
class PaletteButton;
class StepSlider;
class ToggleSwitch;

// The options of the chosen action: what it makes, its settings and where results go, on a page
// that scrolls, and below it, always in view, the button that starts it. The first field takes
// the keyboard, and Enter in a field starts the action as the button does.
class OptionsScreen : public StageScreen {
    Q_OBJECT

public:
    OptionsScreen(PaletteController& controller, QWidget* parent);
    void refresh() override;
    QWidget* initialFocus() const override;

private:
    void build();
    void addCapabilityFields(QVBoxLayout* column);
    void addQuality(QVBoxLayout* column);
    // ocr: the choice between text and a searchable PDF, with the notice of the one chosen.
    void addRecognitionOutput(QVBoxLayout* column);
    void addPageExport(QVBoxLayout* column);
    QString identity() const;

    QScrollArea* page_ = nullptr;
    QString identity_;
    QLabel* qualityLabel_ = nullptr;
    StepSlider* quality_ = nullptr;
    PaletteButton* reset_ = nullptr;
    ElidedLabel* saveTo_ = nullptr;
    ToggleSwitch* openAfter_ = nullptr;
    PaletteButton* start_ = nullptr;
    // Reads the controller into controls that show option values (switches of bool fields).
    std::vector<std::function<void()>> refreshers_;
    // True while a field holds a value that may run; any false one disables the start button.
    std::vector<std::function<bool()>> checks_;
};

// The start button's label: "Process N files" when one job per file runs over several files,
// otherwise the action's title.
QString startLabel(const PaletteController& controller);

} // namespace sorvane::app
