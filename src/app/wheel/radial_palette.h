#pragma once

#include "app/models/conversion_action.h"
#include "app/wheel/wheel_geometry.h"

#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

class QKeyEvent;

namespace sorvane::app {

class Fader;
class GlyphButton;
class PaletteController;
class WheelLabel;
class WheelMessageBox;
class WheelNameBox;
class WheelSegmentButton;

// The wheel: one ring segment per entry of the controller's wheel list around a transparent
// middle that holds the utility row, the name box and the message box. It paints the segments,
// their edges and the rim itself; child widgets take the pointer, the keyboard and tooltips.
class RadialPalette : public QWidget {
    Q_OBJECT

public:
    explicit RadialPalette(PaletteController& controller, QWidget* parent = nullptr);
    ~RadialPalette() override;

    // Reads the controller again; called on every change.
    void rebuild();
    // Without a compositor the wheel sits on an opaque disc, which is then also its material.
    void setOpaqueBackdrop(bool opaque);

    // The areas that take the pointer, in this widget's coordinates.
    QPainterPath materialPath() const;
    WheelGeometry geometry() const;

    // The keyboard rules of the wheel; true when the event was used.
    bool handleKey(QKeyEvent* event);

    // State, for the screens around it and for tests.
    int focusIndex() const { return focusIndex_; }
    bool keyboardActive() const { return keyboardActive_; }
    bool searching() const { return searching_; }
    std::optional<int> hovered() const { return hovered_; }
    bool isActive(int index) const;
    bool matches(int index) const;
    const std::vector<ConversionAction>& entries() const { return entries_; }

Q_SIGNALS:
    void materialChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildEntries();
    void layoutChildren();
    void refreshActive();
    void updateSegment(int index);
    void refreshColors();
    void toggleSearch();
    void paintRest(QPainter& painter, const WheelGeometry& g);
    void choose(int index);
    bool reducedMotion() const;

    PaletteController& controller_;
    std::vector<ConversionAction> entries_;
    std::vector<WheelSegmentButton*> segments_;
    std::vector<WheelLabel*> labels_;
    std::vector<Fader*> activity_;
    std::vector<QPainterPath> paths_;
    std::vector<GlyphButton*> utilities_;
    WheelNameBox* nameBox_;
    WheelMessageBox* messageBox_;

    int focusIndex_ = 0;
    bool searching_ = false;
    std::optional<int> pendingModifier_;
    bool keyboardActive_ = false;
    std::optional<int> hovered_;
    std::optional<int> pressed_;
    bool opaque_ = false;
    QPainterPath material_;
    // Every segment at rest, the edges and the rim, drawn once per size, scale and colours; a frame
    // draws it and then only what is active.
    QPixmap rest_;
    std::vector<QPixmap> activeCache_;
};

} // namespace sorvane::app
