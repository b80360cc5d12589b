/*
 * Picks the binary or the XML reader for a byte buffer by its leading magic. It also gives
 * PropertyListValue its dictionary lookup and its equality, both of which work directly on the
 * stored variant.
 */
#include "core/platform/property_list.h"

#include <cstring>

namespace sorvane {

const PropertyListValue* PropertyListValue::find(std::string_view key) const
{
    // Any kind other than a dictionary gives nullptr here, so a caller can chain lookups without
    // checking the kind first.
    const auto* entries = std::get_if<Dictionary>(&value_);
    if (entries == nullptr)
        return nullptr;
    // Dictionary uses std::less<>, so the string_view key is compared without building a
    // std::string.
    const auto it = entries->find(key);
    return it == entries->end() ? nullptr : &it->second;
}

bool PropertyListValue::operator==(const PropertyListValue& other) const
{
    return value_ == other.value_;
}

PropertyListValue readPropertyList(std::span<const std::uint8_t> bytes)
{
    constexpr std::string_view binaryMagic = "bplist";
    // Only the six bytes "bplist" are checked here, so a file with that prefix but another version
    // goes to the binary reader and is rejected there rather than parsed as XML.
    if (bytes.size() >= binaryMagic.size() && std::memcmp(bytes.data(), binaryMagic.data(), binaryMagic.size()) == 0)
        return readBinaryPropertyList(bytes);
    return readXmlPropertyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace sorvane
