#pragma once

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>

namespace sorvane::app {

// The pointer and keyboard target of one wheel segment. It paints nothing (the wheel paints the
// segment); its mask is the segment's path, so the gaps and corners belong to no segment. It is
// the segment's accessible button: its name is the entry's title and subtitle.
class WheelSegmentButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(int)> entered;
        std::function<void(int)> left;
        std::function<void(int)> focused; // by keyboard traversal
        std::function<void(int)> pressedChanged;
    };

    WheelSegmentButton(int index, const QString& id, const QString& title, const QString& subtitle, Hooks hooks,
                       QWidget* parent);

    int index() const { return index_; }
    // Places the button over the segment's path (in the parent's coordinates).
    void setShape(const QPainterPath& path);
    // Only a matching segment reacts; its pointer is the hand, else the arrow.
    void setMatching(bool matching);
    bool hitButton(const QPoint& pos) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int index_;
    Hooks hooks_;
    QPainterPath shape_; // in the button's own coordinates
};

} // namespace sorvane::app
