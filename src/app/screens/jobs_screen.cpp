/*
 * Shows the jobs of a run: a headline with a glyph, a summary line, a queue line and one JobBlock
 * per job in a scroll page, with a box of buttons fixed below the page. refresh works out the
 * headline from the controller's stage and the jobs' statuses, reuses each JobBlock by job id,
 * deletes blocks of jobs that are gone and scrolls to a job that has just started running. It ends
 * with rebuildButtons, which replaces the buttons only when the four facts that decide them
 * change, and each button forwards to the controller.
 */
#include "app/screens/jobs_screen.h"

#include "app/controller/palette_controller.h"
#include "app/screens/job_block.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/glyph.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"
#include "channel/bridge_protocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane::app {

// A 40×40 rounded tile: BrightText for a failed run, Highlight otherwise, as a 12% alpha fill and
// in full for the glyph drawn inside a 9-pixel inset.
class JobsScreen::HeadlineGlyph : public QWidget {
public:
    explicit HeadlineGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

    void set(Glyph glyph, bool failed)
    {
        glyph_ = glyph;
        failed_ = failed;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(failed_ ? QPalette::BrightText : QPalette::Highlight);
        QColor fill = ink;
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        paintGlyph(painter, glyph_, QRectF(rect()).adjusted(9, 9, -9, -9), ink);
    }

private:
    Glyph glyph_ = Glyph::sparklesCards;
    bool failed_ = false;
};

// While working, the fixed working texts. Otherwise the statuses are counted: 4 completed and 1
// failed read "4 completed · 1 failed" followed by the originalsPreserved text, under the failed
// headline. A failure outranks a cancel, and jobs in any other status are not counted.
JobsScreen::Headline JobsScreen::headlineFor(const PaletteController& controller)
{
    if (controller.stage() == PaletteStage::working)
        return {Glyph::sparklesCards, texts::q(texts::workingHeadline), texts::q(texts::workingLine), false};
    int failed = 0;
    int cancelled = 0;
    int completed = 0;
    for (const auto& job : controller.jobs()) {
        // Each comparison adds 0 or 1 to its count.
        failed += job.status == JobStatus::failed;
        cancelled += job.status == JobStatus::cancelled;
        completed += job.status == JobStatus::completed;
    }
    QString summary = QString::number(completed) + QStringLiteral(" completed");
    if (failed >= 1)
        summary += QStringLiteral(" \u00B7 ") + QString::number(failed) + QStringLiteral(" failed");
    if (cancelled >= 1)
        summary += QStringLiteral(" \u00B7 ") + QString::number(cancelled) + QStringLiteral(" cancelled");
    summary += texts::q(texts::originalsPreserved);
    if (failed >= 1)
        return {Glyph::errorOutline, texts::q(texts::failedHeadline), summary, true};
    if (cancelled >= 1)
        return {Glyph::pauseCircle, texts::q(texts::cancelledHeadline), summary, false};
    return {Glyph::checkCircle, texts::q(texts::completedHeadline), summary, false};
}

// Only while working and with two jobs or more; it names the first running job by position. Jobs
// completed, running, queued give the fileInWork text, then "2 of 3 · " and that job's name.
QString JobsScreen::queueText(const PaletteController& controller)
{
    const auto& jobs = controller.jobs();
    if (controller.stage() != PaletteStage::working || jobs.size() < 2)
        return {};
    const auto running = std::find_if(jobs.begin(), jobs.end(),
                                      [](const ConversionJob& job) { return job.status == JobStatus::running; });
    if (running == jobs.end())
        return {};
    return texts::q(texts::fileInWork) + QString::number(running - jobs.begin() + 1) + QStringLiteral(" of ") +
           QString::number(jobs.size()) + QStringLiteral(" \u00B7 ") + JobBlock::nameOf(*running);
}

JobsScreen::JobsScreen(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("jobs-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // makeScrollPage sets column to the layout inside the page's widget, where everything up to
    // the job list goes.
    QScrollArea* page = makeScrollPage(this, column);
    layout->addWidget(page);
    QWidget* content = page->widget();

    // The glyph beside the headline keeps the jobs and their buttons in view.
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    glyph_ = new HeadlineGlyph(content);
    top->addWidget(glyph_, 0, Qt::AlignVCenter);
    title_ = makeLabel({}, TextRole::headline, content);
    title_->setObjectName(QStringLiteral("jobs-headline"));
    title_->setWordWrap(true);
    top->addWidget(title_, 1);
    column->addLayout(top);
    line_ = makeLabel({}, TextRole::body, content, secondaryText);
    line_->setObjectName(QStringLiteral("jobs-line"));
    line_->setWordWrap(true);
    column->addWidget(line_);
    queue_ = makeLabel({}, TextRole::small, content, secondaryText);
    queue_->setObjectName(QStringLiteral("jobs-queue"));
    column->addWidget(queue_);
    page_ = page;
    column->addSpacing(2);
    jobs_ = new QVBoxLayout;
    jobs_->setSpacing(6);
    column->addLayout(jobs_);
    column->addStretch(1);
    // The actions sit in the outer layout, outside the scroll page, so the buttons stay in view
    // however long the list grows.
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("jobs-actions"));
    buttons_ = new QVBoxLayout(actions_);
    buttons_->setContentsMargins(18, 8, 18, 10);
    layout->addWidget(actions_);
    refresh();
}

void JobsScreen::refresh()
{
    Headline headline = headlineFor(controller_);
    glyph_->set(headline.glyph, headline.failed);
    title_->setText(headline.title);
    const std::string& note = controller_.trashNote();
    line_->setText(note.empty() ? headline.line : headline.line + QLatin1Char(' ') + QString::fromStdString(note));

    // The headline's parent is the scroll page's widget, so new blocks are made in the same widget
    // as the rest of the page.
    QWidget* content = title_->parentWidget();
    std::map<std::string, JobBlock*> blocks;
    for (const auto& job : controller_.jobs()) {
        auto it = blocks_.find(job.id);
        JobBlock* block = nullptr;
        if (it != blocks_.end()) {
            block = it->second;
            block->display(job);
            // Reused blocks leave the old map, so whatever is left in it afterwards belongs to
            // jobs the controller no longer lists.
            blocks_.erase(it);
        } else {
            block = new JobBlock(job, controller_.reduceMotion(), content);
            block->setRevealHandler([this](const std::string& path) { controller_.revealOutput(path); });
        }
        jobs_->addWidget(block); // keeps job order
        blocks.emplace(job.id, block);
    }
    // Blocks of vanished jobs are deleted later, not at once, as a block could still be inside its
    // own signal handling.
    for (auto& [id, block] : blocks_)
        block->deleteLater();
    blocks_ = std::move(blocks);

    // Many jobs do not fit on the page: the line names the one in work, and the page follows it.
    const QString queue = queueText(controller_);
    queue_->setVisible(!queue.isEmpty());
    queue_->setText(queue);
    // shownRunning_ holds the last job followed, so the page scrolls once each time a different
    // job starts running, not on every refresh.
    for (const auto& job : controller_.jobs()) {
        if (job.status != JobStatus::running || job.id == shownRunning_)
            continue;
        shownRunning_ = job.id;
        QPointer<QScrollArea> page(page_);
        // at cannot fail here: the loop above has just made a block for every job's id.
        QPointer<JobBlock> block(blocks_.at(job.id));
        // After the layout has placed the block.
        QTimer::singleShot(0, this, [page, block] {
            if (page && block)
                page->ensureWidgetVisible(block, 0, 12);
        });
    }
    rebuildButtons();
}

void JobsScreen::rebuildButtons()
{
    const bool working = controller_.stage() == PaletteStage::working;
    const bool hasOutputs = !controller_.outputs().empty();
    // A job that failed for its folder offers another one.
    const bool folderFailed =
        !working && std::any_of(controller_.jobs().begin(), controller_.jobs().end(), [](const ConversionJob& job) {
            return job.status == JobStatus::failed && job.error &&
                   QString::fromStdString(*job.error).endsWith(texts::q(texts::chooseAnotherFolder) + QLatin1Char('.'));
        });
    // Four digits, one per fact: working with no cancel asked gives "1000"; a finished run with
    // outputs and a folder failure gives "0101".
    const QString shown =
        QStringLiteral("%1%2%3%4").arg(working).arg(hasOutputs).arg(controller_.cancelRequested()).arg(folderFailed);
    if (shown == buttonsShown_)
        return;
    buttonsShown_ = shown;
    // The old box is deleted later, not at once, as one of its buttons may be the sender of the
    // click that led here.
    if (buttonBox_)
        buttonBox_->deleteLater();
    buttonBox_ = new QWidget(actions_);
    auto* column = new QVBoxLayout(buttonBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    using Variant = PaletteButton::Variant;
    if (working) {
        const bool stopping = controller_.cancelRequested();
        auto* cancel = new PaletteButton(Variant::outlined,
                                         texts::q(stopping ? texts::stoppingSafely : texts::cancelPending), buttonBox_);
        cancel->setObjectName(QStringLiteral("jobs-cancel"));
        // Once a cancel is asked the button reads stoppingSafely and can no longer be pressed.
        cancel->setEnabled(!stopping);
        connect(cancel, &QAbstractButton::clicked, this, [this] { controller_.cancel(); });
        column->addWidget(cancel);
    } else {
        PaletteButton* folder = nullptr;
        if (folderFailed) {
            // Filled when it is the only main action; outlined when Show in Folder takes the
            // filled look above it.
            folder = new PaletteButton(hasOutputs ? Variant::outlined : Variant::filled,
                                       texts::q(texts::chooseAnotherFolder), buttonBox_, Glyph::folder);
            folder->setObjectName(QStringLiteral("jobs-folder"));
            connect(folder, &QAbstractButton::clicked, this, [this] {
                // Back to the options with the values kept, then the folder chooser.
                controller_.returnToOptions();
                controller_.chooseFolder();
            });
            // Without outputs the folder button goes first, above Done; with outputs it is added
            // further down, between the open/copy row and the trash/Done row.
            if (!hasOutputs)
                column->addWidget(folder);
        }
        if (hasOutputs) {
            auto* reveal =
                new PaletteButton(Variant::filled, texts::q(texts::showInFolder), buttonBox_, Glyph::folderOpen);
            reveal->setObjectName(QStringLiteral("jobs-reveal"));
            connect(reveal, &QAbstractButton::clicked, this,
                    [this] { controller_.outputAction(channel::bridge::method::reveal); });
            column->addWidget(reveal);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* open = new PaletteButton(Variant::outlined, texts::q(texts::open), buttonBox_);
            open->setObjectName(QStringLiteral("jobs-open"));
            connect(open, &QAbstractButton::clicked, this,
                    [this] { controller_.outputAction(channel::bridge::method::open); });
            auto* copy = new PaletteButton(Variant::outlined, texts::q(texts::copyPaths), buttonBox_);
            copy->setObjectName(QStringLiteral("jobs-copy"));
            // The raw pointer is enough inside the slot, since the click comes from this very
            // button.
            connect(copy, &QAbstractButton::clicked, this, [this, copy] {
                controller_.outputAction(channel::bridge::method::copyPath);
                // The button says it copied for a moment, as nothing else on screen changes.
                copy->setText(texts::q(texts::pathsCopied));
                copy->setAccessibleName(copy->text());
                QPointer<PaletteButton> button(copy);
                // The button is the timer's context and is also checked through the QPointer, so a
                // box rebuilt within the 1600 ms skips the restore.
                QTimer::singleShot(1600, copy, [button] {
                    if (button) {
                        button->setText(texts::q(texts::copyPaths));
                        button->setAccessibleName(button->text());
                    }
                });
            });
            row->addWidget(open, 1);
            row->addWidget(copy, 1);
            column->addLayout(row);
        }
        auto* done = new PaletteButton(Variant::text, texts::q(texts::done), buttonBox_);
        done->setObjectName(QStringLiteral("jobs-done"));
        connect(done, &QAbstractButton::clicked, this, [this] { controller_.home(); });
        // The folder button made above is only placed here when there are outputs.
        if (folder && hasOutputs)
            column->addWidget(folder);
        if (hasOutputs) {
            // Beside Done, so that the jobs above keep their room.
            auto* trash = new PaletteButton(Variant::text, texts::q(texts::moveResultsToTrash), buttonBox_);
            trash->setObjectName(QStringLiteral("jobs-trash"));
            connect(trash, &QAbstractButton::clicked, this, [this] { controller_.moveResultsToTrash(); });
            auto* last = new QHBoxLayout;
            last->setSpacing(8);
            // Trash takes two thirds of the last row and Done one third.
            last->addWidget(trash, 2);
            last->addWidget(done, 1);
            column->addLayout(last);
        } else {
            column->addWidget(done);
        }
    }
    buttons_->addWidget(buttonBox_);
}

} // namespace sorvane::app
