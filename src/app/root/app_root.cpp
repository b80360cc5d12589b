#include "app/root/app_root.h"

#include "app/bridge/mac_bridge.h"
#include "app/controller/palette_controller.h"
#include "app/panel/palette_view.h"
#include "app/sorvane_app.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace sorvane::app {

AppRoot::AppRoot(std::unique_ptr<MacBridge> bridge, std::unique_ptr<PaletteController> controller, QWidget* parent)
    : QWidget(parent), bridge_(std::move(bridge)), controller_(std::move(controller)),
      target_(paletteTheme(desktopBrightness())), shown_(target_), animatedFrom_(target_),
      animation_(new QVariantAnimation(this))
{
    setWindowTitle(QStringLiteral("sorvane"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Screens draw their own surfaces; the window behind them stays transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PaletteView(*controller_, this);
    layout->addWidget(view_);
    connect(view_, &PaletteView::materialChanged, this, &AppRoot::publishInputShape);
    publishInputShape();

    animation_->setDuration(target_.changeAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyTheme(blendTheme(animatedFrom_, target_, value.toDouble())); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { applyTheme(target_); });

    // A new application palette is announced to the application object; top-level widgets are
    // not told themselves.
    QCoreApplication::instance()->installEventFilter(this);
    // The host sets the opaque backdrop as a dynamic property of this view.
    installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] { followDesktop(); });
#endif
    applyTheme(target_);
}

AppRoot::~AppRoot()
{
    // The view goes first (it reads the controller), then the controller, then the bridge.
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    controller_.reset();
    bridge_.reset();
}

Brightness AppRoot::desktopBrightness()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return Brightness::dark;
    case Qt::ColorScheme::Light:
        return Brightness::light;
    default:
        break;
    }
#endif
    // Without a reported scheme, a dark desktop shows itself by a dark window colour.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

void AppRoot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ThemeChange)
        followDesktop();
    QWidget::changeEvent(event);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == sorvaneOpaqueBackdropProperty)
        view_->setOpaqueBackdrop(property(sorvaneOpaqueBackdropProperty).toBool());
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        followDesktop();
    return QWidget::eventFilter(watched, event);
}

void AppRoot::followDesktop()
{
    Brightness wanted = desktopBrightness();
    if (wanted == target_.brightness)
        return;
    animation_->stop();
    animatedFrom_ = shown_;
    target_ = paletteTheme(wanted);
    if (controller_->reduceMotion()) {
        applyTheme(target_);
        return;
    }
    animation_->start();
}

void AppRoot::publishInputShape()
{
    // Both ends read the path in this view's logical pixels; the view fills this widget.
    QPainterPath shape = view_->materialPath().translated(view_->pos());
    if (property(sorvaneInputShapeProperty).value<QPainterPath>() != shape)
        setProperty(sorvaneInputShapeProperty, QVariant::fromValue(shape));
}

void AppRoot::applyTheme(const PaletteTheme& theme)
{
    shown_ = theme;
    // Widgets read every colour from the palette when they paint; no style sheet, which would
    // cut the palette off from the widgets below this one.
    setPalette(theme.palette());
    setFont(theme.bodyMedium.font(theme.fontFamily));
}

} // namespace sorvane::app
