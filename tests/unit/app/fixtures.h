/*
 * Builds the maps a test host hands the app to describe files and offered capabilities. fileMap
 * sets the path, name, kind and detail keys that the other helpers share, pdfMap and imageMap fill
 * in a detail for their kind, and capabilityMap starts from a full set of capability keys.
 */
#pragma once

#include "channel/value.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::test {

inline channel::Map fileMap(const std::string& name, const std::string& kind, const std::string& detail)
{
    return {{"path", "/home/user/Documents/" + name}, {"name", name}, {"kind", kind}, {"detail", detail}};
}

inline channel::Map pdfMap(const std::string& name, int pages = 3)
{
    return fileMap(name, "pdf", std::to_string(pages) + " pages \xC2\xB7 1.2 MB");
}

// An image whose pixel dimensions the host could read ("×" in its detail).
inline channel::Map imageMap(const std::string& name)
{
    return fileMap(name, "image", "1200 \xC3\x97 800 PNG");
}

inline channel::Map capabilityMap(const std::string& id, const std::string& title, channel::Map extra = {})
{
    channel::Map map{{"id", id},           {"title", title},           {"extension", "mp3"}, {"summary", "Audio only"},
                     {"available", true},  {"requirement", ""},        {"warning", ""},      {"combined", false},
                     {"nativeAction", ""}, {"fields", channel::List{}}};
    // Each key of `extra` replaces the default of the same name and any new key is added, so a
    // caller names only what differs: {{"extension", "webp"}} leaves the other nine defaults as
    // they are.
    for (auto& [key, value] : extra)
        map[key] = value;
    return map;
}

} // namespace sorvane::test
