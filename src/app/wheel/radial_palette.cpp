/*
 * Builds and drives the radial palette widget. It reads the controller's wheel actions, creates
 * one segment button, label and Fader per action, and places them with WheelGeometry around the
 * utility buttons and the two boxes. rebuild() runs after each controller change; it replaces
 * child widgets only when the action ids change, then refreshes matching, texts, message and
 * highlights. Painting reuses a pixmap of the resting wheel and one pixmap per active segment;
 * layoutChildren and refreshColors drop both when size or colours change. Keys reach handleKey
 * directly or through the event filter on the search field and the segments.
 */
#include "app/wheel/radial_palette.h"

#include "app/controller/palette_controller.h"
#include "app/registry/action_registry.h"
#include "app/texts/ui_texts.h"
#include "app/theme/palette_theme.h"
#include "app/wheel/fader.h"
#include "app/wheel/wheel_colors.h"
#include "app/wheel/wheel_label.h"
#include "app/wheel/wheel_message_box.h"
#include "app/wheel/wheel_name_box.h"
#include "app/wheel/wheel_segment_button.h"
#include "app/widgets/glyph_button.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace sorvane::app {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// True only when both lists have the same length and the same ids in the same order; titles and
// the other fields are not compared.
bool sameIds(const std::vector<ConversionAction>& a, const std::vector<ConversionAction>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ConversionAction& x, const ConversionAction& y) { return x.id == y.id; });
}

} // namespace

RadialPalette::RadialPalette(PaletteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), nameBox_(new WheelNameBox(this)), messageBox_(new WheelMessageBox(this))
{
    setObjectName(QStringLiteral("radial-palette"));
    // Strong focus lets the wheel itself receive arrow, Enter and modifier keys when no child
    // holds focus.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    struct Utility {
        Glyph glyph;
        texts::Text name;
        const char* objectName;
        std::function<void()> action;
    };
    const Utility utilities[] = {
        {Glyph::magnifier, texts::findAction, "radial-find", [this] { toggleSearch(); }},
        {Glyph::plus, texts::chooseDifferentFiles, "radial-add", [this] { controller_.chooseFiles(); }},
        {Glyph::sliders, texts::settings, "radial-settings", [this] { controller_.showSettings(); }},
        {Glyph::cross, texts::dismiss, "radial-close", [this] { controller_.hide(); }},
    };
    for (const auto& u : utilities) {
        auto* button = new GlyphButton(u.glyph, texts::q(u.name), this, 24, GlyphButton::Look::glass);
        button->setObjectName(QString::fromLatin1(u.objectName));
        connect(button, &QAbstractButton::clicked, this, u.action);
        utilities_.push_back(button);
    }

    QLineEdit* field = nameBox_->searchField();
    // The filter routes the field's keys through handleKey first, so Ctrl+K and modifier taps
    // still work while typing.
    field->installEventFilter(this);
    // textEdited fires only for user edits, so clearing the field from code sends no search.
    connect(field, &QLineEdit::textEdited, this,
            [this](const QString& query) { controller_.search(query.toStdString()); });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        // Submitting picks the first registry action that matches; with none it does nothing.
        auto found = controller_.actions();
        if (!found.empty())
            controller_.chooseAction(found.front());
    });
    // The boxes need their colours even when no entry ever builds the segments.
    refreshColors();
    rebuild();
}

RadialPalette::~RadialPalette() = default;

bool RadialPalette::reducedMotion() const
{
    return controller_.reduceMotion();
}

WheelGeometry RadialPalette::geometry() const
{
    return WheelGeometry(QSizeF(size()), static_cast<int>(entries_.size()));
}

void RadialPalette::rebuild()
{
    std::vector<ConversionAction> entries = controller_.wheelActions();
    // Widgets are replaced only when the id sequence changes or when segments and entries disagree
    // on being empty. Otherwise the existing segments, labels and their fades stay.
    if (!sameIds(entries, entries_) || segments_.empty() != entries.empty()) {
        entries_ = std::move(entries);
        rebuildEntries();
    }
    const bool instant = reducedMotion();
    // Segments that fail the query are marked, not removed, so each index still matches entries_.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        bool match = matches(static_cast<int>(i));
        segments_[i]->setMatching(match);
        labels_[i]->setMatching(match, instant);
    }

    const auto& files = controller_.files();
    QString title =
        files.size() == 1 ? text(files.front().name) : QString::number(files.size()) + texts::q(texts::filesSelected);
    QString detail;
    // A query that finds nothing takes precedence over the file detail and the action count.
    if (!controller_.query().empty() && controller_.actions().empty())
        detail = texts::q(texts::noMatchingAction);
    else if (files.size() == 1)
        detail = text(files.front().detail);
    else
        detail = QString::number(entries_.size()) +
                 texts::q(entries_.size() == 1 ? texts::localAction : texts::localActions);
    nameBox_->setTexts(title, detail);
    nameBox_->setLineWhileSearching(!controller_.query().empty() && controller_.actions().empty());

    QLineEdit* field = nameBox_->searchField();
    // Keeps the field in step with the controller: when the query has been cleared elsewhere, the
    // leftover text goes too.
    if (controller_.query().empty() && !field->text().isEmpty())
        field->clear();
    // The material path depends on whether the message box is visible, so a change in visibility
    // needs a new layout.
    bool hadMessage = messageBox_->isVisible();
    // With no entry at all the wheel says so where a message goes, instead of a dead end.
    QString message = text(controller_.message());
    if (message.isEmpty() && entries_.empty() && !files.empty()) {
        // Mixed is true when any file's kind differs from the first file's.
        const bool mixed = std::any_of(files.begin(), files.end(),
                                       [&files](const SelectedFile& f) { return f.kind != files.front().kind; });
        message = texts::q(mixed ? texts::nothingFitsMixed : texts::nothingFits);
    }
    messageBox_->setMessage(message);
    if (hadMessage != messageBox_->isVisible())
        layoutChildren();
    refreshActive();
    update();
}

void RadialPalette::rebuildEntries()
{
    // Later, not now: the entries may change inside a segment's own click.
    for (auto* w : segments_) {
        w->hide();
        w->deleteLater();
    }
    for (auto* w : labels_) {
        w->hide();
        w->deleteLater();
    }
    for (auto* f : activity_)
        f->deleteLater();
    segments_.clear();
    labels_.clear();
    activity_.clear();
    // The hover and press indices point at the old widgets, so they are dropped.
    hovered_.reset();
    pressed_.reset();
    const int n = static_cast<int>(entries_.size());
    // Keeps the focus index inside the new list: focus 5 with three entries becomes 2, and an
    // empty list gives 0.
    focusIndex_ = n > 0 ? std::min(focusIndex_, n - 1) : 0;

    // There are four hooks, in this order. Pointer entered moves hover and focus there and ends
    // keyboard mode. Pointer left clears hover. Keyboard focus arrived starts keyboard mode. A
    // change in the down state tracks the press and redraws that segment.
    WheelSegmentButton::Hooks hooks{
        [this](int i) {
            hovered_ = i;
            focusIndex_ = i;
            keyboardActive_ = false;
            refreshActive();
        },
        [this](int i) {
            if (hovered_ == i)
                hovered_.reset();
            refreshActive();
        },
        [this](int i) {
            focusIndex_ = i;
            keyboardActive_ = true;
            refreshActive();
        },
        [this](int i) {
            pressed_ = segments_[static_cast<std::size_t>(i)]->isDown() ? std::optional<int>(i) : std::nullopt;
            updateSegment(i);
        },
    };
    for (int i = 0; i < n; ++i) {
        const auto& entry = entries_[static_cast<std::size_t>(i)];
        auto* segment = new WheelSegmentButton(i, text(entry.id), text(entry.title), text(entry.subtitle), hooks, this);
        segment->installEventFilter(this);
        connect(segment, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        segments_.push_back(segment);
        auto* label = new WheelLabel(glyphFor(entry.icon), text(registry::wheelLabel(entry.id)), this);
        label->setObjectName(QStringLiteral("radial-label-") + text(entry.id));
        labels_.push_back(label);
        // Each segment's highlight fades between 0 and 1 over 120 ms, and each step repaints only
        // that segment.
        activity_.push_back(new Fader(
            0.0, 120, [this, i] { updateSegment(i); }, this));
        segment->show();
        label->show();
    }
    // The middle's controls stay above the segments' masks; Tab reaches them after the segments.
    QWidget* previous = segments_.empty() ? nullptr : segments_.back();
    for (auto* u : utilities_) {
        u->raise();
        if (previous)
            setTabOrder(previous, u);
        previous = u;
    }
    nameBox_->raise();
    messageBox_->raise();
    refreshColors();
    layoutChildren();
}

void RadialPalette::layoutChildren()
{
    // The cached pixmaps depend on size and on the segment paths, so both are dropped before the
    // paths are rebuilt.
    rest_ = QPixmap();
    activeCache_.clear();
    const WheelGeometry g = geometry();
    paths_.clear();
    // Indexes segments_ and labels_ by the geometry's count, which comes from entries_.size(), so
    // rebuildEntries must have built them first.
    for (int i = 0; i < g.count(); ++i) {
        paths_.push_back(g.segmentPath(i));
        segments_[static_cast<std::size_t>(i)]->setShape(paths_.back());
        labels_[static_cast<std::size_t>(i)]->move(g.labelBox(i).topLeft().toPoint());
    }
    for (int i = 0; i < WheelGeometry::utilityCount; ++i)
        utilities_[static_cast<std::size_t>(i)]->move(g.utilityButton(i).topLeft().toPoint());
    nameBox_->move(g.nameBox().topLeft().toPoint());
    messageBox_->move(g.messageBox().topLeft().toPoint());

    QPainterPath material = materialPath();
    // materialChanged is emitted only when the path actually differs.
    if (material != material_) {
        material_ = material;
        Q_EMIT materialChanged();
    }
}

QPainterPath RadialPalette::materialPath() const
{
    const WheelGeometry g = geometry();
    // The disc radius is one pixel under half the side, so its antialiased edge stays inside the
    // widget; with no segments the geometry's own path is used instead.
    if (opaque_ && g.count() > 0) {
        QPainterPath disc;
        disc.addEllipse(g.centre(), g.side() / 2 - 1, g.side() / 2 - 1);
        return disc;
    }
    return g.materialPath(messageBox_->isVisible());
}

void RadialPalette::setOpaqueBackdrop(bool opaque)
{
    if (opaque == opaque_)
        return;
    opaque_ = opaque;
    refreshColors();
    layoutChildren();
    update();
}

bool RadialPalette::matches(int index) const
{
    const std::string& query = controller_.query();
    if (query.empty())
        return true;
    const auto& entry = entries_.at(static_cast<std::size_t>(index));
    // Case-insensitive substring over the title and subtitle joined by a space. For example, the
    // query "png image" matches title "PNG" with subtitle "image".
    return text(entry.title + " " + entry.subtitle).contains(text(query), Qt::CaseInsensitive);
}

bool RadialPalette::isActive(int index) const
{
    // Hover counts in either mode; keyboard focus counts only after keyboard navigation.
    return hovered_ == index || (keyboardActive_ && focusIndex_ == index);
}

void RadialPalette::refreshActive()
{
    const bool instant = reducedMotion();
    for (std::size_t i = 0; i < activity_.size(); ++i) {
        bool active = isActive(static_cast<int>(i));
        // With reduced motion the fader jumps straight to 1 or 0.
        activity_[i]->moveTo(active ? 1.0 : 0.0, instant);
        labels_[i]->setActive(active);
    }
}

void RadialPalette::updateSegment(int index)
{
    // Only the segment's own square is drawn again.
    if (index >= 0 && index < static_cast<int>(paths_.size()))
        update(paths_[static_cast<std::size_t>(index)].boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void RadialPalette::refreshColors()
{
    // Both caches hold colours baked in, so they are dropped before the new colours apply.
    rest_ = QPixmap();
    activeCache_.clear();
    // The opaque colours are used for an opaque backdrop, for reduced transparency or for a
    // high-contrast desktop.
    const WheelColors c =
        WheelColors::from(palette(), opaque_ || controller_.reduceTransparency() || desktopAsksHighContrast());
    for (auto* label : labels_)
        label->setColors(c.foreground, c.primary);
    nameBox_->setColors(c.box, c.edge, c.foreground, c.secondary);
    messageBox_->setColors(c.box, c.edge, c.foreground);
}

void RadialPalette::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        refreshColors();
        update();
    }
    QWidget::changeEvent(event);
}

void RadialPalette::resizeEvent(QResizeEvent* event)
{
    layoutChildren();
    QWidget::resizeEvent(event);
}

void RadialPalette::showEvent(QShowEvent* event)
{
    // The wheel takes the keyboard when it appears.
    setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

namespace {

// One diagonal light across the whole square, so the segments read as one sheet of glass.
QLinearGradient glassLight(const WheelGeometry& g, const QColor& start, const QColor& end)
{
    // The gradient runs from the top-left to the bottom-right corner of the square around the
    // wheel. Every segment shares it, so the fill continues across segment borders.
    const QPointF corner(g.side() / 2, g.side() / 2);
    QLinearGradient light(g.centre() - corner, g.centre() + corner);
    light.setColorAt(0, start);
    light.setColorAt(1, end);
    return light;
}

} // namespace

void RadialPalette::paintRest(QPainter& painter, const WheelGeometry& g)
{
    const WheelColors c =
        WheelColors::from(palette(), opaque_ || controller_.reduceTransparency() || desktopAsksHighContrast());
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc goes under the segments, so the opaque backdrop shows between them.
    if (opaque_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.disc);
        painter.drawEllipse(g.centre(), g.side() / 2 - 1, g.side() / 2 - 1);
    }
    painter.setBrush(glassLight(g, c.glassStart, c.glassEnd));
    painter.setPen(QPen(c.edge, 0.8));
    for (const QPainterPath& path : paths_)
        painter.drawPath(path);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(c.rimOuter, 1));
    painter.drawEllipse(g.rimCircle(0));
    painter.setPen(QPen(c.rimInner, 1));
    painter.drawEllipse(g.rimCircle(1));
}

void RadialPalette::paintEvent(QPaintEvent*)
{
    const WheelGeometry g = geometry();
    const qreal scale = devicePixelRatioF();
    // The rest pixmap is redrawn when it has been dropped, when the widget size changes, or when
    // the pixel ratio changes; moving to a 2x screen doubles its pixel size.
    if (rest_.isNull() || rest_.size() != size() * scale || rest_.devicePixelRatio() != scale) {
        rest_ = QPixmap(size() * scale);
        rest_.setDevicePixelRatio(scale);
        rest_.fill(Qt::transparent);
        QPainter cache(&rest_);
        paintRest(cache, g);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, rest_);

    // The active segment (and one fading in or out) over its resting self, each drawn once into
    // its own square.
    const WheelColors c =
        WheelColors::from(palette(), opaque_ || controller_.reduceTransparency() || desktopAsksHighContrast());
    // resize keeps the existing pixmaps; new slots start null and are drawn when first needed.
    activeCache_.resize(paths_.size());
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const double t = activity_[i]->value();
        const bool pressed = pressed_ == static_cast<int>(i);
        // Fully faded, unpressed segments are skipped; 0.001 absorbs the tail of the easing curve.
        if (t <= 0.001 && !pressed)
            continue;
        const QRect box = paths_[i].boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
        QPixmap& active = activeCache_[i];
        // An active pixmap is kept across frames and is redrawn only when missing or at another
        // scale. The fade changes its opacity, not its content.
        if (active.isNull() || active.devicePixelRatio() != scale) {
            active = QPixmap(box.size() * scale);
            active.setDevicePixelRatio(scale);
            active.fill(Qt::transparent);
            QPainter cache(&active);
            cache.setRenderHint(QPainter::Antialiasing);
            // Translating by the box corner draws the path into the pixmap's local coordinates.
            cache.translate(-box.topLeft());
            cache.setPen(QPen(c.activeEdge, 1.3));
            cache.setBrush(glassLight(g, c.activeStart, c.activeEnd));
            cache.drawPath(paths_[i]);
        }
        painter.setOpacity(t);
        painter.drawPixmap(box.topLeft(), active);
        painter.setOpacity(1.0);
        // A press adds a 7% foreground wash over the segment, whatever the fade value.
        if (pressed) {
            QColor splash = c.foreground;
            splash.setAlphaF(0.07f);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(splash);
            painter.drawPath(paths_[i]);
        }
    }
}

void RadialPalette::toggleSearch()
{
    searching_ = !searching_;
    nameBox_->setSearching(searching_);
    QLineEdit* field = nameBox_->searchField();
    // Opening search moves focus into the field. Closing it clears the text and the query and
    // hands focus back to the wheel, since handleKey leaves arrow keys alone while the field has
    // focus.
    if (searching_) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    field->clear();
    controller_.search("");
    setFocus(Qt::OtherFocusReason);
}

void RadialPalette::choose(int index)
{
    // Out-of-range indices and segments that fail the current query are ignored.
    if (index < 0 || index >= static_cast<int>(entries_.size()) || !matches(index))
        return;
    // Copied: choosing rebuilds the wheel, which replaces the entries.
    ConversionAction action = entries_[static_cast<std::size_t>(index)];
    controller_.chooseAction(action);
}

bool RadialPalette::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (event->type() == QEvent::KeyRelease) {
        // A release counts only for the same Shift or Ctrl that was pressed last, with no other
        // key pressed in between.
        if (event->isAutoRepeat() || !pendingModifier_ || *pendingModifier_ != key)
            return false;
        // Shift or Ctrl tapped alone opens a catalog: formats for Shift, tools for Ctrl.
        pendingModifier_.reset();
        controller_.showCatalog(key == Qt::Key_Shift);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Any other key press, including its auto-repeat, clears the pending modifier, so Shift+A
    // never opens a catalog; auto-repeat of Shift or Ctrl keeps it.
    if (!event->isAutoRepeat() || (key != Qt::Key_Shift && key != Qt::Key_Control))
        pendingModifier_ = key == Qt::Key_Shift || key == Qt::Key_Control ? std::optional<int>(key) : std::nullopt;

    const bool ctrlK = key == Qt::Key_K && (event->modifiers() & Qt::ControlModifier);
    const bool slash = key == Qt::Key_Slash || event->text() == QStringLiteral("/");
    // Ctrl+K toggles search both ways, but a slash only opens it, so a slash typed into the open
    // field reaches the field.
    if (ctrlK || (slash && !searching_)) {
        toggleSearch();
        return true;
    }
    // Once the field has focus, the remaining keys belong to it.
    if (nameBox_->searchField()->hasFocus())
        return false;
    const int n = static_cast<int>(entries_.size());
    if (n < 1)
        return false;
    if (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Up) {
        const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
        // Wraps in both directions. C++ % keeps the sign, so from 0 with step -1 and five entries:
        // (-1 % 5 + 5) % 5 = 4.
        focusIndex_ = ((focusIndex_ + step) % n + n) % n;
        keyboardActive_ = true;
        // Clearing hover leaves the focused segment as the only active one.
        hovered_.reset();
        refreshActive();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        choose(focusIndex_ % n);
        return true;
    }
    return false;
}

void RadialPalette::keyPressEvent(QKeyEvent* event)
{
    // Keys the wheel does not use are ignored, so they propagate to the parent.
    if (!handleKey(event))
        event->ignore();
}

void RadialPalette::keyReleaseEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        event->ignore();
}

bool RadialPalette::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the search field's and the segments' keys before those widgets do.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Keys the wheel does not use go on to the field or the segment, and from there up.
        if (handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace sorvane::app
