#pragma once

#include "app/widgets/glyph.h"

#include <QWidget>

#include <functional>

namespace sorvane::app {

class SegmentHalf;

// A two-way switch: a rounded track with two halves, the chosen one filled.
class SegmentedSwitch : public QWidget {
    Q_OBJECT

public:
    struct Side {
        Glyph glyph;
        QString label;
        QString objectName;
    };

    SegmentedSwitch(Side first, Side second, std::function<void(bool first)> chosen, QWidget* parent);

    // True when the first side is the chosen one.
    bool firstChosen() const { return first_; }
    void setFirstChosen(bool first);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentHalf* left_;
    SegmentHalf* right_;
    bool first_ = true;
};

} // namespace sorvane::app
