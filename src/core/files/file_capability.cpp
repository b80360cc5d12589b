/*
 * Builds the wire map of one catalog capability. Each option field becomes its own map, in order,
 * and an absent requirement or native action is sent as empty text.
 */
#include "core/files/file_capability.h"

namespace sorvane {

channel::Map FileCapability::json() const
{
    channel::List fieldMaps;
    fieldMaps.reserve(fields.size());
    for (const auto& field : fields)
        fieldMaps.emplace_back(field.json());
    return {
        {"id", id},
        {"title", title},
        {"extension", ext},
        {"summary", summary},
        {"available", !requirement.has_value()},
        {"requirement", requirement.value_or("")},
        {"warning", warning},
        {"combined", combined},
        {"nativeAction", nativeAction.value_or("")},
        {"fields", std::move(fieldMaps)},
    };
}

} // namespace sorvane
