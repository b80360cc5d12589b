/*
 * Shows the controller's state as three labels: the stage name, the message line and a summary
 * string. The constructor connects the controller's changed signal to rebuild and calls it once,
 * so the labels follow every change. Each rebuild rewrites all three labels. summaryOf chooses
 * what to list for each stage and joins the parts with a middle dot.
 */
#include "app/root/stage_placeholder_view.h"

#include "app/controller/palette_controller.h"
#include "app/registry/action_registry.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

QString text(std::string_view s)
{
    // Uses the explicit byte range because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString summaryOf(const PaletteController& c)
{
    QStringList parts;
    switch (c.stage()) {
    case PaletteStage::home:
        for (const auto& file : c.files())
            parts << text(file.name);
        for (const auto& action : c.wheelActions())
            parts << text(registry::wheelLabel(action.id));
        break;
    case PaletteStage::catalog:
        for (const auto& capability : c.catalog())
            parts << text(capability.title);
        break;
    case PaletteStage::detail:
    case PaletteStage::editor:
        // Detail and editor show only the chosen action's title, and an empty summary when no
        // action is set.
        if (c.action())
            parts << text(c.action()->title);
        break;
    case PaletteStage::working:
    case PaletteStage::finished:
        for (const auto& job : c.jobs())
            parts << text(job.inputs.empty() ? job.action : job.inputs.front().name) + QStringLiteral(": ") +
                         text(jobStatusName(job.status));
        break;
    // Settings has nothing to summarise, so the summary label ends up empty.
    case PaletteStage::settings:
        break;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace

StagePlaceholderView::StagePlaceholderView(PaletteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), stage_(new QLabel(this)), message_(new QLabel(this)),
      summary_(new QLabel(this))
{
    stage_->setObjectName(QStringLiteral("stage"));
    message_->setObjectName(QStringLiteral("message"));
    summary_->setObjectName(QStringLiteral("summary"));
    message_->setWordWrap(true);
    summary_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stage_);
    layout->addWidget(message_);
    layout->addWidget(summary_);
    layout->addStretch();
    connect(&controller_, &PaletteController::changed, this, &StagePlaceholderView::rebuild);
    rebuild();
}

void StagePlaceholderView::rebuild()
{
    stage_->setText(text(paletteStageName(controller_.stage())));
    message_->setText(QString::fromStdString(controller_.message()));
    summary_->setText(summaryOf(controller_));
}

} // namespace sorvane::app
