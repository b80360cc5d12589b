#pragma once

#include <QLabel>

namespace sorvane::app {

// A label that sets its plain text at the theme's line height (a multiple of the font size), as
// the body and small styles ask; other labels, rich or selectable text keep QLabel's own layout.
class StyledLabel : public QLabel {
    Q_OBJECT

public:
    StyledLabel(const QString& text, double lineHeight, QWidget* parent);

    // The distance from one line to the next, in pixels; the font's own when no line height is set.
    int lineSpacing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool styled() const;
    int textHeight(int width) const;
    QRect textRect() const;

    double lineHeight_;
};

} // namespace sorvane::app
