#pragma once

#include "channel/value.h"
#include "core/files/file_capability.h"
#include "core/files/file_info.h"
#include "core/universal/capability_rows.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// Decides what the palette offers for a selection of inspected files: the formats they can be
// converted to and the tools that apply to them, read from the capability rows. Pure functions; tool
// availability is probed on every call, so installing a tool and reselecting changes the offer.
class CapabilityCatalog {
public:
    static std::vector<FileCapability> formats(const std::vector<FileInfo>& files);
    static std::vector<FileCapability> tools(const std::vector<FileInfo>& files);
    // The file kinds that are offered something, for listings of everything the catalog holds.
    static std::vector<std::string> kinds();

    // Why converting a file of this kind and lower-case source extension to the target cannot run,
    // or nothing when it can.
    static std::optional<std::string> requirement(const std::string& kind, const std::string& source,
                                                  const std::string& target);

    // The row that the offer for these files takes `id` from, or nothing when `id` is not offered.
    static std::optional<universal::CapabilityRow> offeredRow(const std::vector<FileInfo>& files,
                                                              const std::string& id);

    static OptionField field(std::string key, std::string label, channel::Value defaultValue, std::string type,
                             std::optional<double> minimum = {}, std::optional<double> maximum = {});

    // The folder searched for the Pages, Numbers and Keynote application bundles.
    static std::filesystem::path applicationsFolder();
};

// Points the application-bundle checks at another folder while it lives (tests only).
class ApplicationsFolderOverride {
public:
    explicit ApplicationsFolderOverride(std::filesystem::path folder);
    ~ApplicationsFolderOverride();
    ApplicationsFolderOverride(const ApplicationsFolderOverride&) = delete;
    ApplicationsFolderOverride& operator=(const ApplicationsFolderOverride&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

} // namespace sorvane
