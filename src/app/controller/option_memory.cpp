/*
 * Persists each action's last options as a compact JSON object, either in an ini file through
 * QSettings or, when no file is named, in an in-memory map. Only stored and store choose between
 * the two; recall and remember convert between channel values and JSON and pass each value through
 * the action's rules both ways, so only fitting values are written or returned. An empty byte
 * array stands for no entry: storing one removes the entry.
 */
#include "app/controller/option_memory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace sorvane::app {

namespace {

QString entryKey(const std::string& name)
{
    // A slash would open a subgroup of the ini file; no action or capability id has one.
    return QStringLiteral("options/") + QString::fromStdString(name).replace(QLatin1Char('/'), QLatin1Char('_'));
}

// The JSON value read back as the option's kind; null when it is not one.
channel::Value fromJson(const QJsonValue& json, const OptionRule& rule)
{
    switch (rule.kind) {
    case OptionRule::Kind::text:
        return json.isString() ? channel::Value(json.toString().toStdString()) : channel::Value();
    case OptionRule::Kind::boolean:
        return json.isBool() ? channel::Value(json.toBool()) : channel::Value();
    case OptionRule::Kind::integer: {
        // The NaN fallback makes a non-number fail the whole-number test below as well.
        const double number = json.toDouble(NAN);
        // JSON numbers arrive as doubles: 7.0 becomes the integer 7, while 7.5 or a magnitude
        // above 1e15 is rejected, keeping the cast to int64 in range and exact.
        if (!json.isDouble() || number != std::floor(number) || std::abs(number) > 1e15)
            return {};
        return static_cast<std::int64_t>(number);
    }
    case OptionRule::Kind::number:
        // Any JSON number is taken here; bounds are checked afterwards by recall.
        return json.isDouble() ? channel::Value(json.toDouble()) : channel::Value();
    }
    return {};
}

QJsonValue toJson(const channel::Value& value)
{
    if (value.isText())
        return QString::fromStdString(value.asText());
    if (value.isBool())
        return value.asBool();
    if (value.isInt())
        return static_cast<qint64>(value.asInt());
    if (value.isDouble())
        return value.asDouble();
    return {};
}

} // namespace

OptionMemory::OptionMemory(QString file) : file_(std::move(file)) {}

OptionMemory OptionMemory::forUser()
{
    return OptionMemory(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/sorvane/settings.ini"));
}

QByteArray OptionMemory::stored(const std::string& name) const
{
    // An empty file path selects the in-memory map.
    if (file_.isEmpty()) {
        auto it = kept_.find(name);
        return it == kept_.end() ? QByteArray() : it->second;
    }
    const QVariant value = QSettings(file_, QSettings::IniFormat).value(entryKey(name));
    // Only a string entry counts; a value of any other type reads as absent.
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray();
}

void OptionMemory::store(const std::string& name, const QByteArray& json)
{
    if (file_.isEmpty()) {
        if (json.isEmpty())
            kept_.erase(name);
        else
            kept_[name] = json;
        return;
    }
    QSettings settings(file_, QSettings::IniFormat);
    if (json.isEmpty())
        settings.remove(entryKey(name));
    else
        settings.setValue(entryKey(name), QString::fromUtf8(json));
}

channel::Map OptionMemory::recall(const std::string& name, const std::vector<OptionRule>& rules) const
{
    channel::Map values;
    const QJsonDocument document = QJsonDocument::fromJson(stored(name));
    // Unparsable data or a JSON value that is not an object yields an empty map.
    if (!document.isObject())
        return values;
    const QJsonObject object = document.object();
    for (const OptionRule& rule : rules) {
        channel::Value value = fromJson(object.value(QString::fromStdString(rule.key)), rule);
        // fromJson gives null for a wrong kind and accepts then checks bounds, so a stored quality
        // of 5 is dropped against the 0.1 to 1.0 rule.
        if (!value.isNull() && rule.accepts(value))
            values[rule.key] = std::move(value);
    }
    return values;
}

void OptionMemory::remember(const std::string& name, const channel::Map& options, const std::vector<OptionRule>& rules)
{
    QJsonObject object;
    for (const OptionRule& rule : rules) {
        auto it = options.find(rule.key);
        if (it != options.end() && rule.accepts(it->second))
            object.insert(QString::fromStdString(rule.key), toJson(it->second));
    }
    // When no option fits, the entry is removed instead of stored as an empty object, so holds
    // then reports false.
    store(name, object.isEmpty() ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void OptionMemory::forget(const std::string& name)
{
    store(name, {});
}

bool OptionMemory::holds(const std::string& name) const
{
    return !stored(name).isEmpty();
}

} // namespace sorvane::app
