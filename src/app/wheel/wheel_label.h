#pragma once

#include "app/widgets/glyph.h"

#include <QPixmap>
#include <QWidget>

namespace sorvane::app {

class Fader;

// The icon and short label of one wheel entry, in its 98 × 60 box. It ignores the pointer; its
// opacity is 1 when the entry matches the search and 0.22 otherwise, faded over 110 ms.
class WheelLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr double dimmed = 0.22;

    WheelLabel(Glyph glyph, const QString& label, QWidget* parent);

    QString label() const { return label_; }
    // The opacity it is showing or moving to.
    double targetOpacity() const;
    double opacity() const;
    void setMatching(bool matching, bool instant);
    void setActive(bool active);
    void setColors(const QColor& foreground, const QColor& primary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QString label_;
    Fader* opacity_;
    bool active_ = false;
    QColor foreground_;
    QColor primary_;
    // The label drawn once for its look and scale; frames draw it at their opacity.
    QPixmap cache_;
    void paintLabel(QPainter& painter);
};

} // namespace sorvane::app
