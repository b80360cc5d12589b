#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace sorvane::app {

// Covers the panel's body while one stage gives way to the next: the old body fades out and the
// new one fades in, growing slightly into place, over 180 ms. The new body is live underneath
// and takes over when the fade ends.
class StageFade : public QWidget {
    Q_OBJECT

public:
    static constexpr int durationMs = 180;

    StageFade(const QPixmap& from, const QPixmap& to, const QColor& surface, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap from_;
    QPixmap to_;
    QColor surface_;
    double t_ = 0.0;
    QVariantAnimation* animation_;
};

} // namespace sorvane::app
