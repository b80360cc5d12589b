/*
 * Draws one conversion job as a rounded card and keeps it current. The constructor builds the
 * widgets once, and display is called with each new snapshot of the same job to fill the text and
 * to show or hide parts by status. Static helpers turn a ConversionJob into the name, progress,
 * activity and outputs lines and into the bar's fraction. The list of placed results is built the
 * first time a completed job with outputs is displayed and is kept from then on; its folder
 * buttons call the handler given to setRevealHandler.
 */
#include "app/screens/job_block.h"

#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/glyph.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/progress_line.h"
#include "app/widgets/text_role.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace sorvane::app {

// A 20×20 status glyph: completed gets a check in Highlight, failed an error glyph in BrightText,
// cancelled a cross; any other status, queued or running among them, keeps the outline in the
// placeholder colour.
class JobBlock::StatusGlyph : public QWidget {
public:
    explicit StatusGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

    void setStatus(JobStatus status)
    {
        status_ = status;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& p = palette();
        struct Look {
            Glyph glyph;
            QPalette::ColorRole role;
        };
        Look look{Glyph::documentOutline, QPalette::PlaceholderText};
        if (status_ == JobStatus::completed)
            look = {Glyph::check, QPalette::Highlight};
        else if (status_ == JobStatus::failed)
            look = {Glyph::errorOutline, QPalette::BrightText};
        else if (status_ == JobStatus::cancelled)
            look = {Glyph::cross, QPalette::PlaceholderText};
        paintGlyph(painter, look.glyph, QRectF(rect()), p.color(look.role));
    }

private:
    JobStatus status_ = JobStatus::queued;
};

// Every label is created empty; the call to display at the end of the body fills them from the
// job.
JobBlock::JobBlock(const ConversionJob& job, bool reduceMotion, QWidget* parent)
    : QWidget(parent), glyph_(new StatusGlyph(this)), name_(new ElidedLabel({}, TextRole::body, this)),
      status_(makeLabel({}, TextRole::small, this, secondaryText)), progress_(new ProgressLine(this, reduceMotion)),
      progressText_(makeLabel({}, TextRole::small, this, secondaryText)),
      error_(makeLabel({}, TextRole::small, this, errorText)),
      outputs_(makeLabel({}, TextRole::small, this, secondaryText)),
      activity_(new ElidedLabel({}, TextRole::small, this, secondaryText))
{
    setObjectName(QStringLiteral("job-") + QString::fromStdString(job.id));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 7, 12, 7);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(glyph_);
    QFont nameFont = name_->font();
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    name_->setObjectName(QStringLiteral("job-name"));
    row->addWidget(name_, 1);
    status_->setObjectName(QStringLiteral("job-status"));
    row->addWidget(status_);
    column->addLayout(row);
    progress_->setObjectName(QStringLiteral("job-progress"));
    column->addWidget(progress_);
    progressText_->setObjectName(QStringLiteral("job-progress-text"));
    column->addWidget(progressText_);
    activity_->setObjectName(QStringLiteral("job-activity"));
    column->addWidget(activity_);
    error_->setObjectName(QStringLiteral("job-error"));
    error_->setWordWrap(true);
    // The error text can be selected with mouse or keyboard, so that it can be copied out.
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(error_);
    outputs_->setObjectName(QStringLiteral("job-outputs"));
    column->addWidget(outputs_);
    display(job);
}

QString JobBlock::nameOf(const ConversionJob& job)
{
    // One input gives its name; three inputs give "3" and the filesCombined text.
    if (job.inputs.size() == 1)
        return QString::fromStdString(job.inputs.front().name);
    return QString::number(job.inputs.size()) + texts::q(texts::filesCombined);
}

QString JobBlock::progressText(const ConversionJob& job)
{
    // A total under one means the count of inputs is not known yet.
    if (job.total < 1)
        return texts::q(texts::preparingFiles);
    // Completed 3 of total 10 reads "3 of 10" followed by the verifyingAndSaving text.
    return QString::number(job.completed) + QStringLiteral(" of ") + QString::number(job.total) +
           texts::q(texts::verifyingAndSaving);
}

QString JobBlock::outputsText(const ConversionJob& job)
{
    const std::size_t n = job.outputs.size();
    // One output taking 2.5 seconds reads "1 output · 2.50s"; three outputs with no seconds known
    // read "3 outputs · 0.00s".
    QString line = QString::number(n) + QStringLiteral(" output") + (n == 1 ? QString() : QStringLiteral("s"));
    line += QStringLiteral(" \u00B7 ") + QString::number(job.seconds.value_or(0.0), 'f', 2) + QLatin1Char('s');
    return line;
}

QString JobBlock::activityText(const ConversionJob& job)
{
    // No input reported in work yet: an empty line, which display hides.
    if (job.activityItems < 1)
        return {};
    // The fraction is truncated, not rounded: 0.426 gives "42", 0.999 gives "99".
    const QString percent =
        job.activityFraction ? QString::number(static_cast<int>(*job.activityFraction * 100)) : QString();
    // One input is the job's own name already: only how far it has come is new.
    if (job.activityItems == 1)
        return percent.isEmpty() ? QString() : percent + texts::q(texts::percentProcessed);
    // Item 3 of 40 named "b.png" at 0.42 reads the fileInWork text, then "3 of 40 · b.png · 42%".
    QString line = texts::q(texts::fileInWork) + QString::number(job.activityItem) + QStringLiteral(" of ") +
                   QString::number(job.activityItems) + QStringLiteral(" \u00B7 ") +
                   QString::fromStdString(job.activityName);
    if (!percent.isEmpty())
        line += QStringLiteral(" \u00B7 ") + percent + QLatin1Char('%');
    return line;
}

std::optional<double> JobBlock::doneFraction(const ConversionJob& job)
{
    // Takes the larger of the two estimates. Completed 3 of 10 gives 0.3; item 5 of 10 at 0.5
    // gives (4 + 0.5) / 10 = 0.45, so 0.45 wins. The clamp holds the result in 0 ... 1 whatever
    // counts arrive.
    std::optional<double> done;
    if (job.total >= 1)
        done = static_cast<double>(job.completed) / static_cast<double>(job.total);
    if (job.activityItems >= 1 && job.activityFraction) {
        const double within = (static_cast<double>(job.activityItem - 1) + *job.activityFraction) /
                              static_cast<double>(job.activityItems);
        done = std::max(done.value_or(0.0), within);
    }
    if (done)
        done = std::clamp(*done, 0.0, 1.0);
    return done;
}

void JobBlock::listPlaced(const ConversionJob& job)
{
    // Indented 30 pixels, the status glyph's 20 plus the row's 10-pixel spacing, so the names line
    // up under the job's name.
    placed_ = new QWidget(this);
    placed_->setObjectName(QStringLiteral("job-placed"));
    auto* rows = new QVBoxLayout(placed_);
    rows->setContentsMargins(30, 2, 0, 0);
    rows->setSpacing(2);
    const int count = static_cast<int>(job.outputs.size());
    // At most listedResults rows: 25 outputs give 20 rows and a "+ 5" line below them.
    for (int i = 0; i < std::min(count, listedResults); ++i) {
        const std::string& path = job.outputs[static_cast<std::size_t>(i)];
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = new ElidedLabel(QString::fromStdString(std::filesystem::path(path).filename().string()),
                                     TextRole::small, placed_);
        name->setObjectName(QStringLiteral("placed-name"));
        row->addWidget(name, 1);
        // A small folder button keeps the row one line high, so that a few results fit the page.
        auto* show = new GlyphButton(Glyph::folderOpen, texts::q(texts::showInFolder), placed_, 24);
        show->setObjectName(QStringLiteral("placed-reveal"));
        show->setAccessibleName(texts::q(texts::showInFolder) + QStringLiteral(": ") + name->text());
        // The path is captured by value; the handler is checked at click time, since it may never
        // have been set.
        connect(show, &QAbstractButton::clicked, this, [this, path] {
            if (reveal_)
                reveal_(path);
        });
        row->addWidget(show);
        rows->addLayout(row);
    }
    if (count > listedResults) {
        auto* more =
            makeLabel(QStringLiteral("+ ") + QString::number(count - listedResults) + texts::q(texts::moreResults),
                      TextRole::small, placed_, secondaryText);
        more->setObjectName(QStringLiteral("placed-more"));
        rows->addWidget(more);
    }
    // Appended to the end of the card's column, below the outputs line.
    layout()->addWidget(placed_);
}

void JobBlock::display(const ConversionJob& job)
{
    glyph_->setStatus(job.status);
    name_->setText(nameOf(job));
    // jobStatusName's characters are read as UTF-8 with an explicit length, so they need no
    // terminating null.
    status_->setText(
        QString::fromUtf8(jobStatusName(job.status).data(), static_cast<qsizetype>(jobStatusName(job.status).size())));
    const bool running = job.status == JobStatus::running;
    progress_->setVisible(running);
    progressText_->setVisible(running);
    if (running) {
        // Thousandths, so that the bar moves within an input as well as between inputs.
        constexpr std::int64_t steps = 1000;
        const std::optional<double> done = doneFraction(job);
        if (done)
            progress_->setProgress(static_cast<std::int64_t>(*done * steps), steps);
        else
            progress_->setProgress(0, 0);
        progressText_->setText(progressText(job));
        // "Preparing files…" would say nothing true once the input in work reports how far it is.
        if (job.total < 1 && job.activityFraction)
            progressText_->setVisible(false);
    }
    const QString activity = running ? activityText(job) : QString();
    activity_->setVisible(!activity.isEmpty());
    activity_->setText(activity);
    // A cancel is not an error: its line is secondary text.
    error_->setForegroundRole(job.status == JobStatus::cancelled ? secondaryText : errorText);
    error_->setVisible(job.error.has_value());
    // The label is only given new text when its text differs, so repeated displays of the same job
    // leave it as it is.
    if (job.error && error_->text() != QString::fromStdString(*job.error))
        error_->setText(QString::fromStdString(*job.error));
    const bool completed = job.status == JobStatus::completed;
    outputs_->setVisible(completed);
    if (completed)
        outputs_->setText(outputsText(job));
    // placed_ doubles as the flag that the list exists; it is built once and later outputs of the
    // same job do not change it.
    if (completed && !job.outputs.empty() && placed_ == nullptr)
        listPlaced(job);
    // A job no longer completed hides the list instead of deleting it.
    if (placed_ != nullptr)
        placed_->setVisible(completed);
}

// A faint fill of WindowText at 3.5% alpha with a Midlight edge at 80%, inset by half a pixel so
// that the 1-pixel pen lands on whole pixels.
void JobBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.035f);
    QColor edge = palette().color(QPalette::Midlight);
    edge.setAlphaF(0.8f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace sorvane::app
