#pragma once

#include "app/screens/stage_screen.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace sorvane::app {

class ElidedLabel;
class SegmentedSwitch;

// The catalog of formats or tools for the selection: a switch between the two, a summary line, a
// search field and one row per capability that matches.
class CatalogScreen : public StageScreen {
    Q_OBJECT

public:
    CatalogScreen(PaletteController& controller, QWidget* parent);
    void refresh() override;
    QWidget* initialFocus() const override;

private:
    void rebuildRows();

    SegmentedSwitch* sides_;
    ElidedLabel* summary_;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* top_;
    QScrollArea* list_;
    QWidget* rows_ = nullptr;
    QLabel* empty_;
    bool shownSide_ = true;
    std::vector<std::string> shownIds_;
    bool built_ = false;
};

} // namespace sorvane::app
