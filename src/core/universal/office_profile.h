#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The office engine's user profile of one job: "lo-profile" in the workspace, shared by every
// office call of the job.
//
// LibreOffice runs a graphics self-test of several seconds whenever a profile has not yet recorded
// that it saw the installed version, and a profile used only by headless conversions never records
// it, so every conversion would pay for the test again. Before the profile's first use the job
// records the installed version in it, so that no conversion of the job runs the test.

namespace sorvane::universal {

// The job's profile folder, prepared on first use. Preparing is an optimisation: when the
// installed version cannot be found or the settings cannot be written, the folder is left to
// LibreOffice to create.
std::filesystem::path officeProfile(const std::filesystem::path& workspace);

// The installed version ("7.4") as LibreOffice's main configuration (share/registry/main.xcd)
// states it; empty when the text does not state one.
std::optional<std::string> officeVersion(std::string_view mainConfiguration);

// The profile's settings file that records the version as already seen.
std::string officeProfileSettings(std::string_view version);

inline constexpr const char* officeProfileName = "lo-profile";

} // namespace sorvane::universal
