/*
 * Builds the settings screen once in the constructor and rewrites its labels, button texts and
 * control states from the controller's settings snapshot in refresh(). Each control only sends a
 * request through controller_.updateSetting or openPermission; what the screen then shows comes
 * from the snapshot on the next refresh(). Everything sits in one scrolling column grouped under
 * section headings, with named small labels that refresh() fills in. The constructor calls
 * refresh() last, so every member refresh() touches must exist by then.
 */
#include "app/settings/settings_view.h"
#include "channel/bridge_protocol.h"

#include "app/controller/palette_controller.h"
#include "app/settings/settings_values.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/choice_box.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

using namespace settings_values;

// A wrapping label in the small text role and secondary colour. A null name leaves the label
// without an object name: the labels refresh() rewrites pass one, and the fixed notes do not.
QLabel* smallText(const QString& text, QWidget* parent, const char* name = nullptr)
{
    QLabel* label = makeLabel(text, TextRole::small, parent, secondaryText);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Adds a horizontal line with 10 px spacing to the end of column before the caller fills it, so
// widgets appear in the order they are added.
QHBoxLayout* row(QVBoxLayout* column)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    column->addLayout(line);
    return line;
}

} // namespace

SettingsView::SettingsView(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("settings-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // makeScrollPage sets column to the layout inside the scrolling page, so column is usable only
    // after this call; content, the page's widget, is the parent of every control below.
    QScrollArea* page = makeScrollPage(this, column);
    column->setSpacing(8);
    layout->addWidget(page);
    QWidget* content = page->widget();
    using Variant = PaletteButton::Variant;

    column->addWidget(makeSectionHeading(texts::q(texts::general), content));
    QHBoxLayout* loginRow = row(column);
    loginRow->addWidget(makeLabel(texts::q(texts::launchAtLogin), TextRole::body, content), 1);
    login_ = new PaletteButton(Variant::outlined, texts::q(texts::enable), content);
    login_->setObjectName(QStringLiteral("settings-login"));
    loginRow->addWidget(login_);
    connect(login_, &QAbstractButton::clicked, this, [this] {
        // The request flips the state in the last snapshot, not the button's text. Only the exact
        // text "enabled" counts as on, so a missing, "unknown" or any other status sends enabled =
        // true.
        const bool enabled = text(controller_.settings(), "loginStatus", "") == "enabled";
        controller_.updateSetting(channel::bridge::method::setLogin, channel::Map{{"enabled", !enabled}});
    });
    loginStatus_ = smallText({}, content, "settings-login-status");
    column->addWidget(loginStatus_);

    column->addWidget(makeSectionHeading(texts::q(texts::shortcuts), content));
    QHBoxLayout* shortcutRow = row(column);
    shortcutRow->addWidget(makeLabel(texts::q(texts::globalShortcut), TextRole::body, content), 1);
    shortcutRow->addWidget(makeLabel(texts::q(texts::shortcutModifiers), TextRole::label, content, secondaryText));
    // Changed only by a choice in its list (or a typed letter), never by scrolling the page.
    shortcut_ = new ChoiceBox(content);
    shortcut_->setObjectName(QStringLiteral("settings-shortcut"));
    shortcut_->setAccessibleName(texts::q(texts::globalShortcut));
    shortcut_->addItems(
        {QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("K")});
    shortcutRow->addWidget(shortcut_, 0, Qt::AlignVCenter);
    // activated fires only on a user choice, not on setCurrentIndex, so refresh() moving the box
    // to the host's key sends no request back.
    connect(shortcut_, &QComboBox::activated, this, [this](int index) {
        controller_.updateSetting(channel::bridge::method::setShortcut,
                                  channel::Map{{"key", shortcut_->itemText(index).toStdString()}});
    });
    shortcutStatus_ = smallText({}, content, "settings-shortcut-status");
    column->addWidget(shortcutStatus_);
    // makeSwitchRow creates the switch into gesture_, which the next lines then use.
    column->addWidget(
        makeSwitchRow(texts::q(texts::gestureTitle), texts::q(texts::gestureSubtitle), gesture_, content));
    gesture_->setObjectName(QStringLiteral("settings-gesture"));
    // clicked carries the switch's new checked state and is not emitted when refresh() calls
    // setChecked, so a refresh never echoes a request.
    connect(gesture_, &QAbstractButton::clicked, this, [this](bool on) {
        controller_.updateSetting(channel::bridge::method::setGesture, channel::Map{{"enabled", on}});
    });
    gestureStatus_ = smallText({}, content, "settings-gesture-status");
    column->addWidget(gestureStatus_);

    column->addWidget(makeSectionHeading(texts::q(texts::filePlacement), content));
    column->addWidget(smallText(texts::q(texts::placementNote), content));
    anchoring_ = new PaletteButton(Variant::text, QString(), content);
    anchoring_->setObjectName(QStringLiteral("settings-anchoring"));
    // The anchoring request carries no arguments; the button's text changes only when a later
    // snapshot reports accessibility as allowed.
    connect(anchoring_, &QAbstractButton::clicked, this,
            [this] { controller_.updateSetting(channel::bridge::method::requestFileAnchoring, std::nullopt); });
    column->addWidget(anchoring_, 0, Qt::AlignLeft);

    column->addWidget(makeSectionHeading(texts::q(texts::permissions), content));
    column->addWidget(smallText(texts::q(texts::permissionsNote), content));
    const std::pair<const char*, texts::Text> sections[] = {
        {"Automation", texts::automationRow},
        {"InputMonitoring", texts::inputMonitoringRow},
        {"Accessibility", texts::accessibilityRow},
    };
    // One row per permission section. The section name is both the object name suffix (for example
    // settings-open-Automation) and the name passed to openPermission.
    for (const auto& [section, description] : sections) {
        QHBoxLayout* line = row(column);
        QLabel* label = makeLabel(texts::q(description), TextRole::body, content);
        label->setWordWrap(true);
        line->addWidget(label, 1);
        auto* open = new PaletteButton(Variant::text, texts::q(texts::desktopSettings), content);
        open->setObjectName(QStringLiteral("settings-open-") + QString::fromLatin1(section));
        open->setAccessibleName(texts::q(texts::desktopSettings) + QStringLiteral(": ") + texts::q(description));
        const std::string name = section;
        connect(open, &QAbstractButton::clicked, this, [this, name] { controller_.openPermission(name); });
        line->addWidget(open);
    }
    permissionState_ = smallText({}, content, "settings-permission-state");
    column->addWidget(permissionState_);

    column->addWidget(makeSectionHeading(texts::q(texts::conversion), content));
    column->addWidget(smallText(texts::q(texts::conversionNote), content));
    column->addWidget(makeSectionHeading(texts::q(texts::privacy), content));
    column->addWidget(smallText(texts::q(texts::privacyNote), content));
    column->addWidget(makeSectionHeading(texts::q(texts::about), content));
    column->addWidget(makeLabel(texts::q(texts::productName), TextRole::title, content));
    column->addWidget(smallText(texts::q(texts::tagline) + QLatin1Char('\n') + texts::q(texts::version) +
                                    QLatin1Char('\n') + texts::q(texts::builtWith),
                                content, "settings-about"));
    column->addStretch(1);
    // Filled once here so the screen shows the current snapshot before the first change arrives.
    refresh();
}

void SettingsView::refresh()
{
    const channel::Map& settings = controller_.settings();
    const channel::Map permissions = map(settings, "permissions");
    const std::string login = text(settings, "loginStatus", "unknown");
    // The button names the action, not the state: an "enabled" status shows Disable, and anything
    // else shows Enable.
    login_->setText(texts::q(login == "enabled" ? texts::disable : texts::enable));
    login_->setAccessibleName(login_->text() + QStringLiteral(" ") + texts::q(texts::launchAtLogin));
    // The raw status is shown as received. With no status at all this reads "Status: unknown. Your
    // desktop may ask you to allow the login item."
    loginStatus_->setText(QStringLiteral("Status: ") + QString::fromStdString(login) + texts::q(texts::loginNote));
    // A key not in the list falls back to the first item. With no key the fallback text "C" is
    // used; a key such as "Z" that the box does not offer makes findText return -1, which also
    // selects "C".
    const int index = shortcut_->findText(QString::fromStdString(text(settings, "shortcutKey", "C")));
    shortcut_->setCurrentIndex(index < 0 ? 0 : index);
    // Without a text status, the line says registration is still being checked.
    const auto it = settings.find("shortcutStatus");
    shortcutStatus_->setText(it != settings.end() && it->second.isText() ? QString::fromStdString(it->second.asText())
                                                                         : texts::q(texts::checkingRegistration));
    gesture_->setChecked(isTrue(settings, "gesture"));
    gestureStatus_->setText(QString::fromStdString(text(settings, "gestureStatus", "Off")));
    anchoring_->setText(
        texts::q(isTrue(permissions, "accessibility") ? texts::anchoringAllowed : texts::allowAnchoring));
    anchoring_->setAccessibleName(anchoring_->text());
    // Accessibility also drives the anchoring button above, so both read the same flag. An absent
    // permissions map counts as not allowed everywhere.
    permissionState_->setText(
        QStringLiteral("Input Monitoring: ") +
        (isTrue(permissions, "inputMonitoring") ? QStringLiteral("allowed") : QStringLiteral("not allowed")) +
        QStringLiteral(" \u00B7 Accessibility: ") +
        (isTrue(permissions, "accessibility") ? QStringLiteral("allowed")
                                              : QStringLiteral("not requested / not allowed")));
}

} // namespace sorvane::app
