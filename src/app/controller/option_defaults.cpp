/*
 * Decides, for a chosen action, which options the options screen offers, what values each may take
 * and what the options start as. A catalog capability supplies its own fields, read from maps by
 * their "key", "type", "default" and "label" entries; a registry action gets a fixed rule set
 * picked by its id. OptionRule::accepts checks a value against a rule's kind, bounds and
 * whole-number flag, and optionsName gives the key under which these options are remembered.
 */
#include "app/controller/option_defaults.h"

#include "app/screens/option_fields.h"

#include <cmath>

namespace sorvane::app {

namespace {

using Kind = OptionRule::Kind;

std::string textOf(const channel::Map& field, const char* key)
{
    auto it = field.find(key);
    // A missing entry and a non-text value both read as an empty string, which optionRules treats
    // as no key.
    return it != field.end() && it->second.isText() ? it->second.asText() : std::string();
}

OptionRule quality()
{
    return {"quality", Kind::number, 0.1, 1.0};
}

OptionRule range()
{
    return {"range", Kind::text, std::nullopt, std::nullopt};
}

// Quality is added first and only for JPEG; PNG export gets pages and resolution only.
std::vector<OptionRule> pageExport(bool jpeg)
{
    std::vector<OptionRule> rules;
    if (jpeg)
        rules.push_back(quality());
    rules.push_back({"pageRange", Kind::text, std::nullopt, std::nullopt});
    rules.push_back(
        {"resolution", Kind::integer, static_cast<double>(minResolution), static_cast<double>(maxResolution)});
    return rules;
}

bool withinBounds(const OptionRule& rule, double value)
{
    // NaN and infinities never pass, and a missing bound leaves that side open.
    return std::isfinite(value) && (!rule.minimum || value >= *rule.minimum) &&
           (!rule.maximum || value <= *rule.maximum);
}

} // namespace

bool OptionRule::accepts(const channel::Value& value) const
{
    switch (kind) {
    case Kind::text:
        return value.isText();
    case Kind::boolean:
        return value.isBool();
    case Kind::integer:
        return value.isInt() && withinBounds(*this, static_cast<double>(value.asInt()));
    case Kind::number:
        // An integer passes a number rule on its bounds alone, wholeNumbers included, since it is
        // already whole.
        if (value.isInt())
            return withinBounds(*this, static_cast<double>(value.asInt()));
        // With wholeNumbers set, 3.0 passes and 3.5 fails.
        return value.isDouble() && withinBounds(*this, value.asDouble()) &&
               (!wholeNumbers || value.asDouble() == std::floor(value.asDouble()));
    }
    return false;
}

channel::Map defaultOptions(const ConversionAction&, const std::optional<FileCapability>& capability)
{
    if (capability) {
        channel::Map options{{"capabilityID", capability->id}};
        for (const auto& field : capability->fields) {
            auto key = field.find("key");
            if (key == field.end() || !key->second.isText())
                continue; // a field without a key has nowhere to go
            auto value = field.find("default");
            // A field with a key but no default is still listed, with a null value.
            options[key->second.asText()] = value == field.end() ? channel::Value() : value->second;
        }
        return options;
    }
    // The page exports' pages and resolution are left out: absent, the engine exports every page
    // at 144 pixels per inch.
    return {{"quality", 0.9}, {"maxDimension", 1600}, {"range", ""}};
}

std::vector<OptionRule> optionRules(const ConversionAction& action, const std::optional<FileCapability>& capability)
{
    if (capability) {
        std::vector<OptionRule> rules;
        for (const auto& field : capability->fields) {
            const std::string key = textOf(field, "key");
            if (key.empty())
                continue;
            const std::string type = textOf(field, "type");
            // Any type other than "bool" or "number", a missing one included, becomes a text
            // option.
            OptionRule rule{key,
                            type == "bool"     ? Kind::boolean
                            : type == "number" ? Kind::number
                                               : Kind::text,
                            std::nullopt, std::nullopt};
            // A number field's bounds come only from its label through boundsFromLabel; when that
            // yields nothing the option stays unbounded.
            if (rule.kind == Kind::number)
                if (auto bounds = boundsFromLabel(key, QString::fromStdString(textOf(field, "label")))) {
                    rule.minimum = bounds->minimum;
                    rule.maximum = bounds->maximum;
                    rule.wholeNumbers = bounds->wholeNumbers;
                }
            rules.push_back(std::move(rule));
        }
        return rules;
    }
    const std::string& id = action.id;
    if (id == "pdf_png" || id == "pdf_jpeg")
        return pageExport(id == "pdf_jpeg");
    if (id == "image_jpeg")
        return {quality()};
    if (id == "split_pdf")
        return {range()};
    if (id == "resize")
        return {{"maxDimension", Kind::integer, 16.0, 16384.0}};
    if (id == "ocr")
        return {{"searchablePdf", Kind::boolean, std::nullopt, std::nullopt}};
    // Any other action id offers no options, so nothing is recalled or remembered for it.
    return {};
}

std::string optionsName(const ConversionAction& action, const std::optional<FileCapability>& capability)
{
    return capability ? capability->id : action.id;
}

} // namespace sorvane::app
