/*
 * Builds the option controls of the options page and converts between a field's text and an option
 * value. A text field writes parseOption's result into the controller on each user edit. When
 * bounds are given, a label under the field runs checkOption on every text change, and the same
 * test is appended to the caller's checks so a screen can hold back a start. boundsFromLabel reads
 * a range from the end of a label and words its messages with displayKey and decimal.
 * makeCapabilityField picks a switch row for "bool" fields, whose refresher reads the option back,
 * and a text field for any other type.
 */
#include "app/screens/option_fields.h"

#include "app/controller/palette_controller.h"
#include "app/widgets/palette_style.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace sorvane::app {

namespace {

// A missing key and a non-text value both give an empty string, so a field without a "type"
// becomes a plain text field in makeCapabilityField.
std::string textOf(const channel::Map& field, const char* key)
{
    auto it = field.find(key);
    return it != field.end() && it->second.isText() ? it->second.asText() : std::string();
}

// A number as the engine writes bounds: its shortest exact form with at least one decimal.
QString decimal(double value)
{
    char buffer[64] = {};
    // Fixed format with no precision gives the shortest text that reads back exactly: 0.1 gives
    // "0.1", and 16 gives "16", which the check below makes "16.0". If the conversion fails,
    // QString::number's form is used instead.
    auto [last, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = error == std::errc{} ? QString::fromLatin1(buffer, static_cast<qsizetype>(last - buffer))
                                        : QString::number(value);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// The key as the engine's messages name it: each word's first letter upper case, the rest lower.
QString displayKey(const std::string& key)
{
    QString out;
    bool wordStart = true;
    for (char c : key) {
        const QChar ch = QLatin1Char(c);
        out += wordStart ? ch.toUpper() : ch.toLower();
        // Only a letter or digit continues a word, so "max_side" gives "Max_Side", while
        // "pageRange" gives "Pagerange" because letters inside a word are lowered.
        wordStart = !ch.isLetterOrNumber();
    }
    return out;
}

} // namespace

std::optional<OptionBounds> boundsFromLabel(const std::string& key, const QString& label)
{
    // The range must end the label: a parenthesised pair of numbers, each optionally negative and
    // decimal, joined by an en dash, a hyphen, "or" or "to", followed only by whitespace. "Quality
    // (0.1–1)" gives 0.1 and 1.
    static const QRegularExpression stated(
        QStringLiteral("\\((-?\\d+(?:\\.\\d+)?)\\s*(\u2013|-|or|to)\\s*(-?\\d+(?:\\.\\d+)?)\\)\\s*$"));
    const QRegularExpressionMatch match = stated.match(label);
    if (!match.hasMatch())
        return std::nullopt;
    OptionBounds bounds;
    bounds.minimum = match.captured(1).toDouble();
    bounds.maximum = match.captured(3).toDouble();
    // A reversed pair such as "(5 to 1)" states no usable range, so the field gets no checking at
    // all.
    if (bounds.maximum < bounds.minimum)
        return std::nullopt;
    // Only "or" asks for whole numbers: "(1 or 2)" rejects 1.5, while "(1–2)" accepts it.
    bounds.wholeNumbers = match.captured(2) == QStringLiteral("or");
    // For key "quality" and "(0.1–1)" this reads "Quality must be between 0.1 and 1.0."
    bounds.rangeMessage = displayKey(key) + QStringLiteral(" must be between ") + decimal(bounds.minimum) +
                          QStringLiteral(" and ") + decimal(bounds.maximum) + QLatin1Char('.');
    bounds.wholeMessage = displayKey(key) + QStringLiteral(" must be a whole number.");
    return bounds;
}

QString checkOption(const QString& text, const OptionBounds& bounds)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return {}; // not a number: the job uses the field's default
    // A NaN fails both comparisons and would pass, so every non-finite value is reported as out of
    // range.
    if (!std::isfinite(value) || value < bounds.minimum || value > bounds.maximum)
        return bounds.rangeMessage;
    // With whole numbers asked, "2.5" gives the whole-number message and "2.0" passes.
    if (bounds.wholeNumbers && value != std::floor(value))
        return bounds.wholeMessage;
    return {};
}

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
        // Text mode keeps the untrimmed text, so surrounding spaces are stored as typed.
        return text.toStdString();
    case OptionParse::wholeOrDefault:
        // An empty or all-space field yields a null value, which leaves the option to the action's
        // default; any other text is parsed as integer.
        if (trimmed.isEmpty())
            return {};
        [[fallthrough]];
    case OptionParse::integer: {
        qlonglong n = trimmed.toLongLong(&ok);
        // Under integer, "12.5" or "abc" both store 0.
        return static_cast<std::int64_t>(ok ? n : 0);
    }
    case OptionParse::number: {
        // The whole-number parse comes first, so "3" is stored as an int, "3.5" as a double, and
        // "3 px" as the raw text.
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
                        const QString& objectName, const std::optional<OptionBounds>& bounds,
                        std::vector<std::function<bool()>>* checks)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(5);
    column->addWidget(makeLabel(label, TextRole::small, box, secondaryText));
    auto* field = new QLineEdit(box);
    // Without an explicit name the field is "option-<key>"; the problem label below extends
    // whichever name is used with "-problem".
    field->setObjectName(objectName.isEmpty() ? QStringLiteral("option-") + QString::fromStdString(key) : objectName);
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    styleField(field);
    if (parse != OptionParse::text)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto it = controller.options().find(key);
    field->setText(it == controller.options().end() ? QString() : optionText(it->second));
    // The controller is captured by reference and must outlive the box. textEdited fires only on
    // user edits, so setText above and later refreshes never write back to the options.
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
    if (bounds) {
        QLabel* problem = makeLabel({}, TextRole::small, box, errorText);
        problem->setObjectName(field->objectName() + QStringLiteral("-problem"));
        problem->setWordWrap(true);
        column->addWidget(problem);
        // The bounds are copied into the test, which returns true while the text may run.
        auto show = [field, problem, limits = *bounds] {
            const QString said = checkOption(field->text(), limits);
            problem->setText(said);
            problem->setVisible(!said.isEmpty());
            return said.isEmpty();
        };
        // Run once now so a stored value that is already out of range is named as soon as the
        // field appears.
        show();
        // textChanged also fires on programmatic changes, unlike the edit signal used for writing.
        QObject::connect(field, &QLineEdit::textChanged, problem, show);
        // The stored test points at this field and label, so the caller must drop its checks
        // before these widgets go away, as OptionsScreen::build does.
        if (checks)
            checks->push_back(show);
    }
    return box;
}

QWidget* makeCapabilityField(PaletteController& controller, const std::string& capabilityId, const channel::Map& field,
                             QWidget* parent, std::vector<std::function<void()>>& refreshers,
                             std::vector<std::function<bool()>>& checks)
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
            // A missing or non-bool option shows the switch off.
            toggle->setChecked(it != controller.options().end() && it->second.isBool() && it->second.asBool());
        });
        // Run now so the switch starts at the stored value.
        refreshers.back()();
        return row;
    }
    const bool number = type == "number";
    // Only "number" fields take bounds from their label; a field whose label states none adds
    // nothing to checks.
    return makeTextOption(controller, key, label, QString(), QString(),
                          number ? OptionParse::number : OptionParse::text, parent, name,
                          number ? boundsFromLabel(key, label) : std::nullopt, &checks);
}

} // namespace sorvane::app
