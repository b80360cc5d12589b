#pragma once

#include <QWidget>

namespace sorvane::app {

// The controller's message over the wheel's centre: at most three lines, the last cut with an
// ellipsis, the whole message as the tooltip.
class WheelMessageBox : public QWidget {
    Q_OBJECT

public:
    explicit WheelMessageBox(QWidget* parent);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    void setColors(const QColor& fill, const QColor& edge, const QColor& foreground);
    // The lines as drawn.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    QColor fill_, edge_, foreground_;
};

} // namespace sorvane::app
