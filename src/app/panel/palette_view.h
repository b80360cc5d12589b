#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace sorvane::app {

class PaletteController;
class PanelHeader;
class RadialPalette;
class StageScreen;

// The one root screen of the palette: the wheel while files are selected on the home stage,
// otherwise a rounded panel with a header, the stage's body, the message line and a footer.
// Escape hides the palette from every screen; on the panel Up and Down move the focus.
class PaletteView : public QWidget {
    Q_OBJECT

public:
    enum class Screen { wheel, drop, catalog, options, editor, jobs, settings };

    explicit PaletteView(PaletteController& controller, QWidget* parent = nullptr);

    // Without a compositor: the wheel sits on an opaque disc and the panel is fully opaque.
    void setOpaqueBackdrop(bool opaque);
    // The areas that take the pointer, in this view's coordinates.
    QPainterPath materialPath() const;

    Screen screen() const { return screen_; }
    RadialPalette* wheel() const { return wheel_; }
    StageScreen* body() const { return body_; }

    static Screen screenFor(const PaletteController& controller);
    // The panel is drawn fully opaque: without a compositor, with reduced transparency or high
    // contrast, and in the settings window.
    bool opaqueSurface() const;

Q_SIGNALS:
    void materialChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showWheel();
    void showPanel(Screen screen);
    StageScreen* makeScreen(Screen screen);
    QColor panelColor() const;

    PaletteController& controller_;
    Screen screen_;
    bool built_ = false;
    bool opaque_ = false;
    RadialPalette* wheel_ = nullptr;
    QWidget* panel_;
    PanelHeader* header_;
    QWidget* bodyHost_;
    QVBoxLayout* bodyLayout_;
    StageScreen* body_ = nullptr;
    QLabel* message_;
    QPainterPath material_;
};

} // namespace sorvane::app
