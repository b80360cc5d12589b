#pragma once

#include "app/widgets/glyph.h"

#include <QAbstractButton>

namespace sorvane::app {

// A round button that shows one glyph: the header's and the page tiles' icon buttons, and the
// wheel's utility buttons (glass look, always on a translucent disc).
class GlyphButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { plain, glass };

    GlyphButton(Glyph glyph, const QString& name, QWidget* parent, int side = 32, Look look = Look::plain);

    Glyph glyph() const { return glyph_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Glyph glyph_;
    int side_;
    Look look_;
    bool hovered_ = false;
};

} // namespace sorvane::app
