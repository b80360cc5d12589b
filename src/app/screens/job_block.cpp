#include "app/screens/job_block.h"

#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/glyph.h"
#include "app/widgets/progress_line.h"
#include "app/widgets/text_role.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace sorvane::app {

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

JobBlock::JobBlock(const ConversionJob& job, bool reduceMotion, QWidget* parent)
    : QWidget(parent), glyph_(new StatusGlyph(this)), name_(new ElidedLabel({}, TextRole::body, this)),
      status_(makeLabel({}, TextRole::small, this, secondaryText)), progress_(new ProgressLine(this, reduceMotion)),
      progressText_(makeLabel({}, TextRole::small, this, secondaryText)),
      error_(makeLabel({}, TextRole::small, this, errorText)),
      outputs_(makeLabel({}, TextRole::small, this, secondaryText))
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
    error_->setObjectName(QStringLiteral("job-error"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(error_);
    outputs_->setObjectName(QStringLiteral("job-outputs"));
    column->addWidget(outputs_);
    display(job);
}

QString JobBlock::nameOf(const ConversionJob& job)
{
    if (job.inputs.size() == 1)
        return QString::fromStdString(job.inputs.front().name);
    return QString::number(job.inputs.size()) + texts::q(texts::filesCombined);
}

QString JobBlock::progressText(const ConversionJob& job)
{
    if (job.total < 1)
        return texts::q(texts::preparingFiles);
    return QString::number(job.completed) + QStringLiteral(" of ") + QString::number(job.total) +
           texts::q(texts::verifyingAndSaving);
}

QString JobBlock::outputsText(const ConversionJob& job)
{
    const std::size_t n = job.outputs.size();
    QString line = QString::number(n) + QStringLiteral(" output") + (n == 1 ? QString() : QStringLiteral("s"));
    line += QStringLiteral(" \u00B7 ") + QString::number(job.seconds.value_or(0.0), 'f', 2) + QLatin1Char('s');
    return line;
}

void JobBlock::display(const ConversionJob& job)
{
    glyph_->setStatus(job.status);
    name_->setText(nameOf(job));
    status_->setText(
        QString::fromUtf8(jobStatusName(job.status).data(), static_cast<qsizetype>(jobStatusName(job.status).size())));
    const bool running = job.status == JobStatus::running;
    progress_->setVisible(running);
    progressText_->setVisible(running);
    if (running) {
        progress_->setProgress(job.completed, job.total);
        progressText_->setText(progressText(job));
    }
    // A cancel is not an error: its line is secondary text.
    error_->setForegroundRole(job.status == JobStatus::cancelled ? secondaryText : errorText);
    error_->setVisible(job.error.has_value());
    if (job.error && error_->text() != QString::fromStdString(*job.error))
        error_->setText(QString::fromStdString(*job.error));
    const bool completed = job.status == JobStatus::completed;
    outputs_->setVisible(completed);
    if (completed)
        outputs_->setText(outputsText(job));
}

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
