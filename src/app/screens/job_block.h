#pragma once

#include "app/models/conversion_job.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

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
    // What "Show in Folder" beside one placed result calls, with its path.
    void setRevealHandler(std::function<void(const std::string& path)> reveal) { reveal_ = std::move(reveal); }

    // The name: the input's name for one file, else the count and " files combined".
    static QString nameOf(const ConversionJob& job);
    // The line under a running job's bar.
    static QString progressText(const ConversionJob& job);
    // The line of a completed job: "N output(s) · S.SSs".
    static QString outputsText(const ConversionJob& job);
    // The line naming the input in work: "File 3 of 40 · name", then " · 42%" when the host
    // knows how far into it the work has come; for a job of one input only "42% processed".
    // Empty while there is nothing to say.
    static QString activityText(const ConversionJob& job);
    // How far a running job has come, 0 ... 1: its completed count, or within the input in work
    // when that says more; absent while neither is known.
    static std::optional<double> doneFraction(const ConversionJob& job);
    // The placed results listed with their own "Show in Folder"; the rest are counted.
    static constexpr int listedResults = 20;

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
    ElidedLabel* activity_;
    QWidget* placed_ = nullptr; // built once, when the job has completed
    std::function<void(const std::string&)> reveal_;

    void listPlaced(const ConversionJob& job);
};

} // namespace sorvane::app
