#include "shell/windows/qt_palette_window_service.h"

#include "app/sorvane_app.h"
#include "channel/bridge_protocol.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <unistd.h>

namespace sorvane {

namespace {

namespace stages = channel::bridge::stage;

struct StageSize {
    std::string_view stage;
    double width;
    double height;
};

// Preferred panel sizes by stage; "home" depends on whether there are files.
constexpr StageSize stageSizes[] = {{stages::editor, 440, 560}, {stages::finished, 380, 410}};
constexpr StageSize wheelSize{stages::home, 460, 460};
constexpr StageSize dropSize{stages::home, 320, 300};
constexpr StageSize otherSize{"", 380, 510};
constexpr double wheelDiameter = 460;
constexpr double panelCornerRadius = 20;
// While the button of a press elsewhere is held: how often to look whether a drag has started,
// and how long to wait for one.
constexpr int dragPollMs = 25;
constexpr int dragWaitMs = 2000;

StageSize sizeFor(const std::string& stage, bool hasFiles)
{
    if (stage == stages::home)
        return hasFiles ? wheelSize : dropSize;
    for (const auto& size : stageSizes)
        if (stage == size.stage)
            return size;
    return otherSize;
}

void fill(QWidget* container, QWidget* child)
{
    auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(child);
}

// Calls back when the hosted UI publishes a new input shape.
class ShapeWatch : public QObject {
public:
    explicit ShapeWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == sorvaneInputShapeProperty)
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

// Notes the server time of every press the application's own windows receive.
class OwnPressWatch : public QObject {
public:
    explicit OwnPressWatch(std::function<void(unsigned long)> pressed) : pressed_(std::move(pressed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            pressed_(static_cast<QMouseEvent*>(event)->timestamp());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(unsigned long)> pressed_;
};

ScreenRect toRect(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QRegion regionOf(const QPainterPath& path)
{
    QRegion region;
    for (const QPolygonF& polygon : path.toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

} // namespace

QtPaletteWindowService::QtPaletteWindowService(Desktop desktop)
    : desktop_(std::move(desktop)), panel_(std::make_unique<PalettePanel>()),
      settingsWindow_(std::make_unique<SettingsWindow>())
{
    dropView_ = new FileDropView(panel_.get());
    fill(panel_.get(), dropView_);
    QPoint pointer = QCursor::pos();
    invocationPoint_ = {double(pointer.x()), double(pointer.y())};
    panel_->onDismiss = [this] { dismiss(); };
    panel_->onGeometryChanged = [this] {
        updateMaterialMask();
        keepRequestedGeometry();
    };
    panel_->onDeactivated = [this] {
        // Where presses elsewhere cannot be seen, losing the focus stands for one.
        if (!pressWatch_ && !suspendsDismissal_ && panel_->isVisible())
            hideWindows();
    };
    ownPressWatch_ = std::make_unique<OwnPressWatch>([this](unsigned long time) { lastOwnPressTime_ = time; });
    QCoreApplication::instance()->installEventFilter(ownPressWatch_.get());
    settingsWindow_->onDismiss = [this] {
        restorePalette();
        if (onSettingsDismissed_)
            onSettingsDismissed_();
        show();
    };
}

QtPaletteWindowService::~QtPaletteWindowService() = default;

void QtPaletteWindowService::hostView(channel::BinaryMessenger& messenger)
{
    hostWidget(sorvaneCreateAppView(messenger, dropView_));
}

void QtPaletteWindowService::hostWidget(QWidget* view)
{
    view_ = view;
    if (!view_)
        return;
    fill(dropView_, view_);
    shapeWatch_ = std::make_unique<ShapeWatch>([this] {
        if (view_ && view_->window() == panel_.get())
            updateMaterialMask();
    });
    view_->installEventFilter(shapeWatch_.get());
}

void QtPaletteWindowService::setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook)
{
    dropView_->onFiles = std::move(hook);
}

void QtPaletteWindowService::present(const std::string& stage, bool hasFiles, std::int64_t actionCount)
{
    if (stage == stages::settings) {
        radialMode_ = false;
        hideWindows();
        if (view_)
            fill(settingsWindow_.get(), view_);
        updateMaterialMask();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            settingsWindow_->move(area.center() - QPoint(settingsWindow_->width() / 2, settingsWindow_->height() / 2));
        }
        settingsWindow_->show();
        settingsWindow_->raise();
        settingsWindow_->activateWindow();
        return;
    }
    bool settingsWasVisible = settingsWindow_->isVisible();
    restorePalette();
    radialMode_ = stage == stages::home && hasFiles;
    radialActionCount_ = actionCount;
    StageSize size = sizeFor(stage, hasFiles);
    preferredWidth_ = size.width;
    preferredHeight_ = size.height;
    if (panel_->isVisible() || settingsWasVisible)
        show();
}

void QtPaletteWindowService::setSuspendsDismissal(bool suspends)
{
    suspendsDismissal_ = suspends;
    // The window's own flags: a widget's setWindowFlags would hide the visible palette.
    if (QWindow* window = panel_->windowHandle()) {
        Qt::WindowFlags flags = window->flags();
        window->setFlags(suspends ? flags & ~Qt::WindowStaysOnTopHint : flags | Qt::WindowStaysOnTopHint);
    }
}

void QtPaletteWindowService::restorePalette()
{
    if (view_ && view_->parentWidget() != dropView_)
        fill(dropView_, view_);
    settingsWindow_->hide();
}

void QtPaletteWindowService::show()
{
    restorePalette();
    NativePolicies::ScreenPoint anchor = invocationPoint_;
    if (fileFrame_)
        anchor = {fileFrame_->x + fileFrame_->width / 2, fileFrame_->y + fileFrame_->height / 2};
    QScreen* screen = QGuiApplication::screenAt(QPoint(int(anchor.x), int(anchor.y)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    ScreenRect visible = screen ? toRect(screen->availableGeometry()) : ScreenRect{0, 0, 1000, 800};
    ScreenRect frame = radialMode_ ? NativePolicies::radialFrame(invocationPoint_, visible, wheelDiameter, fileFrame_)
                                   : NativePolicies::paletteFrame(invocationPoint_, visible, preferredHeight_,
                                                                  preferredWidth_, fileFrame_);
    bool wasVisible = panel_->isVisible();
    requestedFrame_ = QRectF(frame.x, frame.y, frame.width, frame.height).toRect();
    geometryRetries_ = 0;
    panel_->setGeometry(requestedFrame_);
    updateMaterialMask();
    bool animate = !wasVisible && !(desktop_.reduceMotion && desktop_.reduceMotion());
    panel_->setWindowOpacity(animate ? 0.0 : 1.0);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    if (desktop_.windows)
        desktop_.windows->activateOwn(*panel_);
    // The UI puts the focus where its keys work (the wheel, a screen's field); only a view
    // without a focused part is given the focus itself.
    QWidget* focused = panel_->focusWidget();
    if (view_ && !(focused && (focused == view_ || view_->isAncestorOf(focused))))
        view_->setFocus();
    watchPresses(!suspendsDismissal_);
    if (animate)
        panel_->fadeIn();
}

void QtPaletteWindowService::keepRequestedGeometry()
{
    // A window manager may still apply an earlier size when a resize arrives while it maps the
    // window; ask again, a few times at most, so that the palette ends at the size it asked for.
    if (!panel_->isVisible() || panel_->size() == requestedFrame_.size() || geometryRetries_ >= 3)
        return;
    ++geometryRetries_;
    QTimer::singleShot(0, panel_.get(), [this] {
        if (panel_->isVisible() && panel_->size() != requestedFrame_.size())
            panel_->setGeometry(requestedFrame_);
    });
}

QPainterPath QtPaletteWindowService::interactiveOutline() const
{
    QSizeF size = panel_->size();
    // The published shape is the view's own, placed where the view sits in the panel; while the
    // view lives in the settings window it says nothing about the panel.
    if (view_ && view_->window() == panel_.get()) {
        QVariant published = view_->property(sorvaneInputShapeProperty);
        if (published.canConvert<QPainterPath>() && !published.value<QPainterPath>().isEmpty())
            return published.value<QPainterPath>().translated(view_->mapTo(panel_.get(), QPoint(0, 0)));
    }
    QPainterPath outline;
    if (radialMode_) {
        outline = NativePolicies::wheelMaterialPath({size.width(), size.height()}, int(radialActionCount_));
    } else {
        outline.addRoundedRect(QRectF(QPointF(0, 0), size), panelCornerRadius, panelCornerRadius);
    }
    return outline;
}

void QtPaletteWindowService::updateMaterialMask()
{
    WindowSystem* windows = desktop_.windows.get();
    bool compositing = windows && windows->compositing();
    // Without a compositor transparent pixels show black: the UI draws an opaque backdrop (and
    // publishes its shape again), and the window is cut to that shape.
    if (view_ && view_->property(sorvaneOpaqueBackdropProperty).toBool() != !compositing)
        view_->setProperty(sorvaneOpaqueBackdropProperty, !compositing);
    QSizeF size = panel_->size();
    QPainterPath outline = interactiveOutline();
    material_ = outline;
    QRectF bounds(QPointF(0, 0), size);
    bool solid = !compositing || (desktop_.reduceTransparency && desktop_.reduceTransparency());
    QPainterPath backdrop = outline;
    if (!compositing) {
        // The cut lies a pixel inside the UI's antialiased edge, whose half-covered pixels would
        // otherwise darken against the black behind them.
        backdrop = QPainterPath();
        QPainterPath cut;
        if (radialMode_) {
            double side = std::min(size.width(), size.height());
            backdrop.addEllipse(bounds.center(), side / 2 - 1, side / 2 - 1);
            cut.addEllipse(bounds.center(), side / 2 - 2, side / 2 - 2);
        } else {
            backdrop.addRoundedRect(bounds, panelCornerRadius, panelCornerRadius);
            cut.addRoundedRect(bounds, panelCornerRadius + 1, panelCornerRadius + 1);
        }
        panel_->setMask(regionOf(cut));
    } else {
        panel_->clearMask();
    }
    bool blurred = !solid && windows && windows->setBlurRegion(*panel_, regionOf(outline));
    QColor surface = (view_ ? view_->palette() : panel_->palette()).color(QPalette::Window);
    surface.setAlphaF(solid ? 1.0f : blurred ? 0.72f : 0.92f);
    panel_->setBackdrop(backdrop, surface);
    if (windows)
        windows->setInputRegion(*panel_, radialMode_ || !outline.isEmpty() ? std::optional<QRegion>(regionOf(outline))
                                                                           : std::nullopt);
}

bool QtPaletteWindowService::containsInteractivePoint(QPoint global) const
{
    QRect frame = panel_->geometry();
    if (!frame.contains(global))
        return false;
    if (!radialMode_ || material_.isEmpty())
        return true;
    return material_.contains(QPointF(global - frame.topLeft()));
}

void QtPaletteWindowService::watchPresses(bool on)
{
    if (!on) {
        pressWatch_.reset();
        return;
    }
    if (!pressWatch_ && desktop_.windows)
        pressWatch_ = desktop_.windows->watchPresses([this](WindowSystem::Press press) { onPress(press); });
}

void QtPaletteWindowService::onPress(const WindowSystem::Press& press)
{
    if (press.button != 1 && press.button != 3)
        return;
    if (!panel_->isVisible() || suspendsDismissal_)
        return;
    // A press the palette itself received is no press elsewhere, even when its handling has
    // already moved or resized the panel by the time the listen-only report arrives.
    if (press.time != 0 && press.time == lastOwnPressTime_)
        return;
    if (containsInteractivePoint(press.position))
        return;
    // The press may start a drag of files towards the palette: it stays while a drag starts
    // before the button is let go, and goes on a plain click.
    WindowSystem* windows = desktop_.windows.get();
    if (!windows || !windows->buttonHeld()) {
        hideWindows();
        return;
    }
    std::uint64_t drags = windows->dragsStarted();
    auto* watch = new QTimer(panel_.get());
    watch->setInterval(dragPollMs);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(watch, &QTimer::timeout, panel_.get(), [this, watch, windows, drags, started] {
        if (windows->dragsStarted() != drags) {
            watch->stop();
            watch->deleteLater();
            return;
        }
        if (!windows->buttonHeld() || started->elapsed() > dragWaitMs) {
            watch->stop();
            watch->deleteLater();
            if (panel_->isVisible() && !suspendsDismissal_)
                hideWindows();
        }
    });
    watch->start();
}

void QtPaletteWindowService::beginInvocation(std::optional<ScreenRect> fileFrame)
{
    fileFrame_ = fileFrame;
    QPoint pointer = QCursor::pos();
    invocationPoint_ = {double(pointer.x()), double(pointer.y())};
    if (!desktop_.windows)
        return;
    auto active = desktop_.windows->activeWindow();
    if (!active)
        previousApp_.reset();
    else if (!isOwnWindow(*active))
        previousApp_ = active;
}

bool QtPaletteWindowService::isOwnWindow(WindowSystem::WindowId window) const
{
    for (const QWidget* widget :
         {static_cast<const QWidget*>(panel_.get()), static_cast<const QWidget*>(settingsWindow_.get())})
        if (widget->internalWinId() == window)
            return true;
    // Any other window of this process (a file chooser, the tray menu) counts as ours too.
    return desktop_.windows->windowProcess(window) == std::int64_t(::getpid());
}

void QtPaletteWindowService::hideWindows()
{
    panel_->hide();
    settingsWindow_->hide();
    pressWatch_.reset();
}

bool QtPaletteWindowService::isShown() const
{
    return panel_->isVisible() || settingsWindow_->isVisible();
}

void QtPaletteWindowService::orderOut()
{
    hideWindows();
}

void QtPaletteWindowService::activatePreviousApp()
{
    if (previousApp_ && desktop_.windows)
        desktop_.windows->activate(*previousApp_);
}

void QtPaletteWindowService::dismiss()
{
    hideWindows();
    activatePreviousApp();
}

} // namespace sorvane
