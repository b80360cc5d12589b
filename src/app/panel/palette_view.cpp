/*
 * The palette's root widget, switching between the wheel and the rounded panel as the controller
 * changes. Every change signal runs rebuild, which asks screenFor what to show. It replaces the
 * wheel or the stage body only when the screen differs, and otherwise refreshes it in place.
 * Replaced widgets are hidden and deleted later, and a change between two panel screens
 * cross-fades from a snapshot of the old body. After each rebuild or resize the pointer-taking
 * outline is recomputed, and materialChanged is emitted only when it differs.
 */
#include "app/panel/palette_view.h"

#include "app/controller/palette_controller.h"
#include "app/editor/pdf_editor_view.h"
#include "app/panel/panel_header.h"
#include "app/panel/stage_fade.h"
#include "app/screens/catalog_screen.h"
#include "app/screens/drop_screen.h"
#include "app/screens/jobs_screen.h"
#include "app/screens/options_screen.h"
#include "app/settings/settings_view.h"
#include "app/theme/palette_theme.h"
#include "app/wheel/radial_palette.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

constexpr double panelRadius = 20;

} // namespace

PaletteView::Screen PaletteView::screenFor(const PaletteController& controller)
{
    switch (controller.stage()) {
    case PaletteStage::home:
        // The home stage shows the drop screen until files are selected, and the wheel after that.
        return controller.files().empty() ? Screen::drop : Screen::wheel;
    case PaletteStage::catalog:
        return Screen::catalog;
    case PaletteStage::detail:
        return Screen::options;
    case PaletteStage::editor:
        return Screen::editor;
    case PaletteStage::working:
    case PaletteStage::finished:
        return Screen::jobs;
    case PaletteStage::settings:
        return Screen::settings;
    }
    // Reached only for a stage value outside the enumerators.
    return Screen::drop;
}

PaletteView::PaletteView(PaletteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), screen_(screenFor(controller)), panel_(new QWidget(this))
{
    setObjectName(QStringLiteral("palette-view"));
    setFocusPolicy(Qt::StrongFocus);
    auto* frame = new QVBoxLayout(panel_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    header_ = new PanelHeader(controller_, panel_);
    frame->addWidget(header_);
    frame->addWidget(makeDivider(panel_));
    bodyHost_ = new QWidget(panel_);
    bodyLayout_ = new QVBoxLayout(bodyHost_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // The body host gets stretch factor 1, so it takes whatever height the header, message line
    // and footer leave.
    frame->addWidget(bodyHost_, 1);
    message_ = makeLabel({}, TextRole::small, panel_, errorText);
    message_->setObjectName(QStringLiteral("panel-message"));
    message_->setWordWrap(true);
    message_->setContentsMargins(18, 6, 18, 6);
    frame->addWidget(message_);
    frame->addWidget(makeDivider(panel_));
    frame->addWidget(makePanelFooter(panel_));
    connect(&controller_, &PaletteController::changed, this, &PaletteView::rebuild);
    // The first rebuild runs here directly; with built_ still false, it always builds a screen.
    rebuild();
}

bool PaletteView::opaqueSurface() const
{
    // The settings are shown in an ordinary window, which is never see-through.
    return opaque_ || controller_.reduceTransparency() || desktopAsksHighContrast() ||
           controller_.stage() == PaletteStage::settings;
}

QColor PaletteView::panelColor() const
{
    QColor surface = palette().color(QPalette::Active, QPalette::Window);
    // The panel is slightly see-through (alpha 0.97) unless one of the opaque conditions holds.
    surface.setAlphaF(opaqueSurface() ? 1.0f : 0.97f);
    return surface;
}

void PaletteView::rebuild()
{
    const Screen wanted = screenFor(controller_);
    // Working and finished both map to the jobs screen, so a jobs body is also replaced when the
    // stage moves between them; the body's "stage" property records the stage it was built for.
    const bool changed =
        !built_ || wanted != screen_ ||
        (body_ && wanted == Screen::jobs && body_->property("stage").toInt() != static_cast<int>(controller_.stage()));
    built_ = true;
    screen_ = wanted;
    if (wanted == Screen::wheel) {
        if (changed || !wheel_)
            showWheel();
        wheel_->rebuild();
    } else {
        if (changed || !body_)
            showPanel(wanted);
        else
            body_->refresh();
        header_->refresh();
        // The message line stays hidden on the home stage, where the drop screen shows, and
        // whenever the message is empty.
        const bool showMessage = !controller_.message().empty() && controller_.stage() != PaletteStage::home;
        message_->setVisible(showMessage);
        message_->setText(QString::fromStdString(controller_.message()));
    }
    // The outline can change with the screen, so materialChanged is emitted only when it really
    // differs.
    QPainterPath material = materialPath();
    if (material != material_) {
        material_ = material;
        Q_EMIT materialChanged();
    }
    update();
}

void PaletteView::showWheel()
{
    // The panel is hidden, not deleted: it is built once in the constructor and reused whenever a
    // panel screen returns.
    panel_->hide();
    if (body_) {
        body_->hide();
        // Deletion is deferred to the event loop, so the old screen lives on until control returns
        // there.
        body_->deleteLater();
        body_ = nullptr;
    }
    if (wheel_)
        wheel_->deleteLater();
    // A new wheel each time it appears: its search and focus start afresh.
    wheel_ = new RadialPalette(controller_, this);
    wheel_->setGeometry(rect());
    wheel_->setOpaqueBackdrop(opaque_);
    // The wheel's own outline changes are relayed here without a full rebuild, which keeps
    // material_ in step.
    connect(wheel_, &RadialPalette::materialChanged, this, [this] {
        material_ = materialPath();
        Q_EMIT materialChanged();
    });
    wheel_->show();
    wheel_->setFocus(Qt::OtherFocusReason);
}

StageScreen* PaletteView::makeScreen(Screen screen)
{
    switch (screen) {
    case Screen::catalog:
        return new CatalogScreen(controller_, bodyHost_);
    case Screen::options:
        return new OptionsScreen(controller_, bodyHost_);
    case Screen::editor:
        return new PdfEditorView(controller_, bodyHost_);
    case Screen::jobs:
        return new JobsScreen(controller_, bodyHost_);
    case Screen::settings:
        return new SettingsView(controller_, bodyHost_);
    case Screen::wheel:
    case Screen::drop:
        break;
    }
    // Both the wheel and the drop screen fall through to a DropScreen; rebuild calls showPanel
    // only for screens other than the wheel.
    return new DropScreen(controller_, bodyHost_);
}

void PaletteView::showPanel(Screen screen)
{
    // A fade needs a panel body already on screen; coming from the wheel, or while the view is
    // hidden, there is nothing to fade from.
    const bool fromPanel = body_ && panel_->isVisible() && isVisible();
    if (wheel_) {
        wheel_->hide();
        wheel_->deleteLater();
        wheel_ = nullptr;
    }
    QPixmap before;
    // The old body is snapshotted before it is removed; under reduced motion no snapshot is taken,
    // so no fade runs.
    if (fromPanel && !controller_.reduceMotion())
        before = bodyHost_->grab();
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = makeScreen(screen);
    // Records the stage this body was built for, which rebuild compares on the jobs screen.
    body_->setProperty("stage", static_cast<int>(controller_.stage()));
    bodyLayout_->addWidget(body_);
    panel_->setGeometry(rect());
    panel_->show();
    body_->show();
    // The screen's first field takes the keyboard; otherwise the panel holds it for Escape and
    // the arrow keys.
    if (QWidget* first = body_->initialFocus())
        first->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    if (!before.isNull()) {
        // The layout is activated first, so the new body has its final geometry before the second
        // snapshot is grabbed.
        bodyLayout_->activate();
        new StageFade(before, bodyHost_->grab(), panelColor(), bodyHost_);
    }
}

void PaletteView::setOpaqueBackdrop(bool opaque)
{
    // A request that changes nothing returns early and causes no rebuild.
    if (opaque == opaque_)
        return;
    opaque_ = opaque;
    if (wheel_)
        wheel_->setOpaqueBackdrop(opaque);
    rebuild();
}

QPainterPath PaletteView::materialPath() const
{
    // On the wheel only its own shape takes the pointer, shifted from the wheel's coordinates into
    // this view's; every panel screen uses the whole rounded rectangle.
    if (wheel_ && screen_ == Screen::wheel)
        return wheel_->materialPath().translated(wheel_->pos());
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), panelRadius, panelRadius);
    return panel;
}

void PaletteView::resizeEvent(QResizeEvent* event)
{
    if (wheel_)
        wheel_->setGeometry(rect());
    // The panel follows the view's size even while hidden, so it already fits when shown.
    panel_->setGeometry(rect());
    QWidget::resizeEvent(event);
    // A resize changes the rounded rectangle, so the outline is compared and reported as in
    // rebuild.
    QPainterPath material = materialPath();
    if (material != material_) {
        material_ = material;
        Q_EMIT materialChanged();
    }
}

void PaletteView::paintEvent(QPaintEvent*)
{
    // Nothing is painted behind the wheel; only panel screens get the rounded surface.
    if (screen_ == Screen::wheel)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the one-pixel border on whole pixels, so antialiasing does
    // not blur it across two.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The settings stage gets square corners.
    const double radius = controller_.stage() == PaletteStage::settings ? 0 : panelRadius;
    painter.setPen(QPen(palette().color(QPalette::Midlight), 1));
    painter.setBrush(panelColor());
    painter.drawRoundedRect(box, radius, radius);
}

void PaletteView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        controller_.hide();
        return;
    }
    // On the wheel the arrow keys go to the base handler. On the panel, Down moves the focus
    // forward and Up moves it back, and the newly focused widget is then scrolled into view.
    if (screen_ != Screen::wheel && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        focusNextPrevChild(event->key() == Qt::Key_Down);
        revealInScrollArea(focusWidget());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sorvane::app
