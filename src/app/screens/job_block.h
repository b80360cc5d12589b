#pragma once

#include "app/models/conversion_job.h"

#include <QWidget>

class QLabel;

namespace sorvane::app {

class ElidedLabel;
class ProgressLine;

// One job on the jobs screen: its status glyph, name and status, its progress while it runs, its
// error, and what it made.
class JobBlock : public QWidget {
    Q_OBJECT

public:
    JobBlock(const ConversionJob& job, bool reduceMotion, QWidget* parent);

    void display(const ConversionJob& job);

    // The name: the input's name for one file, else the count and " files combined".
    static QString nameOf(const ConversionJob& job);
    // The line under a running job's bar.
    static QString progressText(const ConversionJob& job);
    // The line of a completed job: "N output(s) · S.SSs".
    static QString outputsText(const ConversionJob& job);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class StatusGlyph;

    StatusGlyph* glyph_;
    ElidedLabel* name_;
    QLabel* status_;
    ProgressLine* progress_;
    QLabel* progressText_;
    QLabel* error_;
    QLabel* outputs_;
};

} // namespace sorvane::app
