#pragma once

#include "app/theme/palette_theme.h"

#include <QWidget>

#include <memory>

class QVariantAnimation;
class QPainterPath;

namespace sorvane::app {

class MacBridge;
class PaletteController;
class PaletteView;

// The palette app's root view: owns the channel client and the controller, applies the theme
// that follows the desktop's light or dark setting, and shows the palette's screens. It carries
// the two dynamic properties of the entry header: the input shape it reports and the opaque
// backdrop the host may ask for.
class AppRoot : public QWidget {
    Q_OBJECT

public:
    AppRoot(std::unique_ptr<MacBridge> bridge, std::unique_ptr<PaletteController> controller,
            QWidget* parent = nullptr);
    ~AppRoot() override;

    PaletteController& controller() const { return *controller_; }
    // The theme as currently shown (between two themes while a change animates).
    const PaletteTheme& theme() const { return shown_; }
    Brightness brightness() const { return target_.brightness; }

    // The desktop's light or dark setting.
    static Brightness desktopBrightness();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followDesktop();
    void publishInputShape();
    void applyTheme(const PaletteTheme& theme);

    // Declared in this order so that the controller goes before the bridge it uses.
    std::unique_ptr<MacBridge> bridge_;
    std::unique_ptr<PaletteController> controller_;
    PaletteTheme target_;
    PaletteTheme shown_;
    PaletteTheme animatedFrom_;
    QVariantAnimation* animation_ = nullptr;
    PaletteView* view_ = nullptr;
};

} // namespace sorvane::app
