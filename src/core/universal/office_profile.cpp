/*
 * Prepares a LibreOffice user profile in the workspace that records, as the last version used, the
 * version found in the installed soffice's main configuration. officeProfile finds that file
 * through mainConfiguration, reads its version with officeVersion (checked by isVersion) and
 * writes it through officeProfileSettings. When a step finds nothing, no profile is made, but the
 * profile's path is returned all the same.
 */
#include "core/universal/office_profile.h"

#include "core/tools/local_toolchain.h"
#include "core/universal/text_files.h"

#include <system_error>

namespace sorvane::universal {
namespace {

// The main configuration beside the program folder of the soffice that runs the job.
std::optional<std::filesystem::path> mainConfiguration()
{
    auto program = LocalToolchain::find("soffice");
    if (!program)
        return std::nullopt;
    std::error_code error;
    auto resolved = std::filesystem::canonical(*program, error);
    if (error)
        return std::nullopt;
    // A resolved "<root>/program/soffice" gives "<root>/share/registry/main.xcd".
    return resolved.parent_path().parent_path() / "share" / "registry" / "main.xcd";
}

// Bounds the value that officeProfileSettings puts into its XML as it stands: "7.4.1" passes,
// while "", ".4" and "7.4<" do not.
bool isVersion(std::string_view text)
{
    // Digits and points, starting with a digit: "7.4".
    if (text.empty() || text.size() > 16 || text.front() < '0' || text.front() > '9')
        return false;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    return true;
}

} // namespace

std::optional<std::string> officeVersion(std::string_view configuration)
{
    constexpr std::string_view property = "<prop oor:name=\"ooSetupVersion\">";
    constexpr std::string_view valueStart = "<value>";
    auto at = configuration.find(property);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto value = configuration.find(valueStart, at + property.size());
    if (value == std::string_view::npos)
        return std::nullopt;
    value += valueStart.size();
    // The value ends at the next '<', the start of "</value>": "<value>7.4</value>" gives "7.4".
    auto end = configuration.find('<', value);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view version = configuration.substr(value, end - value);
    if (!isVersion(version))
        return std::nullopt;
    return std::string(version);
}

std::string officeProfileSettings(std::string_view version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
           "<value>" +
           std::string(version) + "</value></prop></item>\n</oor:items>\n";
}

std::filesystem::path officeProfile(const std::filesystem::path& workspace)
{
    const std::filesystem::path profile = workspace / officeProfileName;
    std::error_code error;
    // An existing profile is kept as it is, and one whose existence cannot be told is left alone;
    // both cases return only the path.
    if (std::filesystem::exists(profile, error) || error)
        return profile;
    try {
        auto configuration = mainConfiguration();
        if (!configuration)
            return profile;
        auto bytes = readBytes(*configuration);
        auto version = officeVersion(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!version)
            return profile;
        // The folder is made only once a version has been found, so the early returns leave
        // nothing in the workspace.
        std::filesystem::create_directories(profile / "user");
        writeText(profile / "user" / "registrymodifications.xcu", officeProfileSettings(*version));
    } catch (const std::exception&) {
        // Left to LibreOffice, which makes a profile of its own (and runs its self-test in it).
        std::filesystem::remove_all(profile, error);
    }
    return profile;
}

} // namespace sorvane::universal
