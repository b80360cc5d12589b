#pragma once

#include <QWidget>

namespace sorvane::app {

class GlyphButton;
class PaletteController;

// The panel's top row: the product's mark and name, then Back to actions (only when there is
// somewhere to go back to and nothing runs), Settings (not while jobs run) and Dismiss.
class PanelHeader : public QWidget {
    Q_OBJECT

public:
    PanelHeader(PaletteController& controller, QWidget* parent);
    void refresh();

private:
    PaletteController& controller_;
    GlyphButton* back_;
    GlyphButton* settings_;
};

// The panel's bottom row: where the work happens, and how to dismiss.
QWidget* makePanelFooter(QWidget* parent);

} // namespace sorvane::app
