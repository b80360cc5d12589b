#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace sorvane::app {

// A number that moves to its target over a fixed time, or at once when motion is reduced; calls
// back on every step so that its owner can repaint.
class Fader : public QObject {
public:
    Fader(double value, int durationMs, std::function<void()> onStep, QObject* parent)
        : QObject(parent), value_(value), target_(value), animation_(new QVariantAnimation(this)),
          onStep_(std::move(onStep))
    {
        animation_->setDuration(durationMs);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            value_ = v.toDouble();
            if (onStep_)
                onStep_();
        });
    }

    double value() const { return value_; }
    double target() const { return target_; }

    void moveTo(double target, bool instant)
    {
        if (target == target_ && (instant || animation_->state() == QAbstractAnimation::Running || value_ == target))
            return;
        target_ = target;
        animation_->stop();
        if (instant) {
            value_ = target;
            if (onStep_)
                onStep_();
            return;
        }
        animation_->setStartValue(value_);
        animation_->setEndValue(target);
        animation_->start();
    }

private:
    double value_;
    double target_;
    QVariantAnimation* animation_;
    std::function<void()> onStep_;
};

} // namespace sorvane::app
