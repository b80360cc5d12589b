#include "app/screens/option_fields.h"

#include "app/controller/palette_controller.h"
#include "app/widgets/palette_style.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

std::string textOf(const channel::Map& field, const char* key)
{
    auto it = field.find(key);
    return it != field.end() && it->second.isText() ? it->second.asText() : std::string();
}

} // namespace

QString optionText(const channel::Value& value)
{
    if (value.isText())
        return QString::fromStdString(value.asText());
    if (value.isInt())
        return QString::number(value.asInt());
    if (value.isDouble())
        return QString::number(value.asDouble());
    if (value.isBool())
        return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

channel::Value parseOption(const QString& text, OptionParse parse)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (parse) {
    case OptionParse::text:
        return text.toStdString();
    case OptionParse::integer: {
        qlonglong n = trimmed.toLongLong(&ok);
        return static_cast<std::int64_t>(ok ? n : 0);
    }
    case OptionParse::number: {
        qlonglong n = trimmed.toLongLong(&ok);
        if (ok)
            return static_cast<std::int64_t>(n);
        double d = trimmed.toDouble(&ok);
        if (ok)
            return d;
        return text.toStdString();
    }
    }
    return text.toStdString();
}

QWidget* makeTextOption(PaletteController& controller, const std::string& key, const QString& label,
                        const QString& hint, const QString& suffix, OptionParse parse, QWidget* parent,
                        const QString& objectName)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(5);
    column->addWidget(makeLabel(label, TextRole::small, box, secondaryText));
    auto* field = new QLineEdit(box);
    field->setObjectName(objectName.isEmpty() ? QStringLiteral("option-") + QString::fromStdString(key) : objectName);
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    styleField(field);
    if (parse != OptionParse::text)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto it = controller.options().find(key);
    field->setText(it == controller.options().end() ? QString() : optionText(it->second));
    QObject::connect(field, &QLineEdit::textEdited, box, [&controller, key, parse](const QString& text) {
        controller.updateOptions(key, parseOption(text, parse));
    });
    if (suffix.isEmpty()) {
        column->addWidget(field);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(field, 1);
        row->addWidget(makeLabel(suffix, TextRole::body, box, secondaryText));
        column->addLayout(row);
    }
    return box;
}

QWidget* makeCapabilityField(PaletteController& controller, const std::string& capabilityId, const channel::Map& field,
                             QWidget* parent, std::vector<std::function<void()>>& refreshers)
{
    const std::string key = textOf(field, "key");
    const std::string type = textOf(field, "type");
    const QString label = QString::fromStdString(textOf(field, "label"));
    const QString name = QString::fromStdString(capabilityId + "-" + key);
    if (type == "bool") {
        ToggleSwitch* toggle = nullptr;
        QWidget* row = makeSwitchRow(label, QString(), toggle, parent);
        toggle->setObjectName(name);
        QObject::connect(toggle, &QAbstractButton::clicked, row,
                         [&controller, key](bool on) { controller.updateOptions(key, on); });
        refreshers.push_back([&controller, key, toggle] {
            auto it = controller.options().find(key);
            toggle->setChecked(it != controller.options().end() && it->second.isBool() && it->second.asBool());
        });
        refreshers.back()();
        return row;
    }
    return makeTextOption(controller, key, label, QString(), QString(),
                          type == "number" ? OptionParse::number : OptionParse::text, parent, name);
}

} // namespace sorvane::app
