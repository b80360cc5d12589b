/*
 * Builds a capability from one host map. Each read goes through the strict reading helpers, so a
 * missing required field or a value of the wrong kind throws ModelTypeError and no capability is
 * returned.
 */
#include "app/models/file_capability.h"

#include "app/models/value_reading.h"

namespace sorvane::app {

FileCapability FileCapability::fromMap(const channel::Value& map)
{
    reading::requireMap(map, "capability");
    FileCapability capability;
    capability.id = reading::requireText(map, "id");
    capability.title = reading::requireText(map, "title");
    capability.extension = reading::optionalText(map, "extension").value_or("");
    capability.summary = reading::optionalText(map, "summary").value_or("");
    capability.requirement = reading::optionalText(map, "requirement").value_or("");
    capability.warning = reading::optionalText(map, "warning").value_or("");
    capability.nativeAction = reading::optionalText(map, "nativeAction").value_or("");
    capability.available = reading::isTrue(map, "available");
    capability.combined = reading::isTrue(map, "combined");
    // A null or absent "fields" gives no option fields; each entry must itself be a map, and one
    // bad entry abandons the whole capability.
    for (const auto& field : reading::listOrEmpty(map["fields"], "fields"))
        capability.fields.push_back(reading::requireMap(field, "field"));
    return capability;
}

} // namespace sorvane::app
