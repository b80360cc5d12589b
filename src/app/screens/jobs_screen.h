#pragma once

#include "app/screens/stage_screen.h"
#include "app/widgets/glyph.h"

#include <QString>

#include <map>
#include <string>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace sorvane::app {

class JobBlock;

// The jobs of the last start: a headline for the state of the run and one block per job on a page
// that scrolls, and below it, always in view, the buttons for what comes next (cancel while
// working; show, open, copy and done when finished, and another folder after a folder failed).
class JobsScreen : public StageScreen {
    Q_OBJECT

public:
    JobsScreen(PaletteController& controller, QWidget* parent);
    void refresh() override;

    // The headline and line below it for the controller's state.
    struct Headline {
        Glyph glyph;
        QString title;
        QString line;
        bool failed;
    };
    static Headline headlineFor(const PaletteController& controller);
    // While one of several jobs runs: "File 3 of 40 · name", the running job among the jobs of
    // the start; empty otherwise.
    static QString queueText(const PaletteController& controller);

private:
    void rebuildButtons();

    class HeadlineGlyph;

    HeadlineGlyph* glyph_;
    QLabel* title_;
    QLabel* line_;
    QVBoxLayout* jobs_;
    QVBoxLayout* buttons_;
    QWidget* actions_;
    QWidget* buttonBox_ = nullptr;
    QLabel* queue_;
    QScrollArea* page_;
    std::string shownRunning_; // the running job last scrolled into view
    std::map<std::string, JobBlock*> blocks_;
    QString buttonsShown_;
};

} // namespace sorvane::app
