#pragma once

#include "app/widgets/glyph.h"

#include <QAbstractButton>

#include <optional>

namespace sorvane::app {

// A labelled button in one of the theme's three looks: filled (the main action of a screen),
// outlined, or text only; optionally with a leading glyph. Radius 12; outlined at least 38 high.
class PaletteButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Variant { filled, outlined, text };

    PaletteButton(Variant variant, const QString& text, QWidget* parent, std::optional<Glyph> glyph = std::nullopt);

    Variant variant() const { return variant_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Variant variant_;
    std::optional<Glyph> glyph_;
    bool hovered_ = false;
};

} // namespace sorvane::app
