#pragma once

#include <QWidget>

class QVariantAnimation;

namespace sorvane::app {

// A thin progress bar: completed / total, or a sweeping indeterminate bar while the total is
// unknown (a still one when motion is reduced).
class ProgressLine : public QWidget {
    Q_OBJECT

public:
    explicit ProgressLine(QWidget* parent, bool reduceMotion = false);

    // total < 1 makes the bar indeterminate.
    void setProgress(std::int64_t completed, std::int64_t total);
    bool indeterminate() const { return total_ < 1; }
    double fraction() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t completed_ = 0;
    std::int64_t total_ = 0;
    double phase_ = 0.0;
    bool reduceMotion_;
    QVariantAnimation* sweep_ = nullptr;
};

} // namespace sorvane::app
