/*
 * Maps option kinds to their readable names, to the channel's wire types and back, and builds the
 * wire map of one option field.
 */
#include "core/files/option_field.h"

namespace sorvane {

std::string_view optionKindName(OptionKind kind)
{
    switch (kind) {
    case OptionKind::integer:
        return "integer";
    case OptionKind::number:
        return "number";
    case OptionKind::boolean:
        return "boolean";
    case OptionKind::text:
        return "text";
    case OptionKind::pageList:
        return "page list";
    case OptionKind::pageRotations:
        return "page rotations";
    }
    // Reached only for a value outside the enumerators, which is then named as text.
    return "text";
}

std::string_view optionWireType(OptionKind kind)
{
    switch (kind) {
    case OptionKind::integer:
    case OptionKind::number:
        return "number";
    case OptionKind::boolean:
        return "bool";
    case OptionKind::text:
    case OptionKind::pageList:
    case OptionKind::pageRotations:
        return "text";
    }
    return "text";
}

// The reverse mapping loses detail: "number" always gives number, never integer, and the page
// kinds come back as text.
OptionKind optionKindOfWireType(std::string_view type)
{
    if (type == "number")
        return OptionKind::number;
    if (type == "bool")
        return OptionKind::boolean;
    return OptionKind::text;
}

channel::Map OptionField::json() const
{
    return {
        {"key", key},
        {"label", label},
        {"default", defaultValue},
        {"type", std::string(optionWireType(kind))},
    };
}

} // namespace sorvane
