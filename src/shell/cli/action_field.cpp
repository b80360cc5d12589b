#include "shell/cli/action_field.h"

#include "core/engine/native_action.h"
#include "core/files/file_capability.h"

#include <array>
#include <charconv>

namespace sorvane {

namespace {

FieldKind kindOf(OptionKind kind)
{
    switch (kind) {
    case OptionKind::integer:
        return FieldKind::integer;
    case OptionKind::number:
        return FieldKind::number;
    case OptionKind::text:
        return FieldKind::text;
    case OptionKind::pageList:
        return FieldKind::pageList;
    case OptionKind::pageRotations:
        return FieldKind::pageRotations;
    }
    return FieldKind::text;
}

// Catalog fields are typed "number", "bool" or "text".
FieldKind kindOf(const std::string& type)
{
    if (type == "number")
        return FieldKind::number;
    if (type == "bool")
        return FieldKind::boolean;
    return FieldKind::text;
}

} // namespace

std::string_view fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::integer:
        return "integer";
    case FieldKind::number:
        return "number";
    case FieldKind::boolean:
        return "boolean";
    case FieldKind::text:
        return "text";
    case FieldKind::pageList:
        return "page list";
    case FieldKind::pageRotations:
        return "page rotations";
    }
    return "text";
}

std::vector<ActionField> fieldsOf(const NativeAction& action)
{
    std::vector<ActionField> fields;
    for (const ActionOption& option : action.options)
        fields.push_back(
            {option.key, kindOf(option.kind), option.label, option.defaultValue, option.minimum, option.maximum});
    return fields;
}

std::vector<ActionField> fieldsOf(const std::vector<OptionField>& optionFields)
{
    std::vector<ActionField> fields;
    for (const OptionField& field : optionFields)
        fields.push_back(
            {field.key, kindOf(field.type), field.label, field.defaultValue, field.minimum, field.maximum});
    return fields;
}

std::string decimalText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace sorvane
