/*
 * Works out which conversions and local tool operations a selection of files is offered, and why
 * one may be unavailable. Rows come from universal::capabilityRows. formatRows keeps the
 * conversion rows that every selected file's kind offers. toolRows keeps tool rows only when all
 * files share one kind. Each kept row becomes a FileCapability with a summary, a warning and a
 * requirement text. requirement checks application bundles in the applications folder for the
 * sources in iWorkApplications, and LocalToolchain::find for everything else.
 * ApplicationsFolderOverride can swap that folder, under applicationsMutex.
 */
#include "core/universal/capability_catalog.h"

#include "core/tools/local_toolchain.h"
#include "core/universal/conversion_router.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>
#include <system_error>

namespace sorvane {

namespace {

using universal::CapabilityRow;

// iWork sources need their application: extension, bundle name, requirement text.
struct IWorkApplication {
    std::string_view source;
    std::string_view bundle;
    std::string_view requirement;
};

// Looked up by source extension in requirement: a matching source depends on its bundle alone and
// never on tools.
constexpr IWorkApplication iWorkApplications[] = {
    {"pages", "Pages.app", "Requires Apple Pages, which is not installed."},
    {"key", "Keynote.app", "Requires Apple Keynote, which is not installed."},
    {"numbers", "Numbers.app", "Requires Apple Numbers, which is not installed."},
};

// Added to the warning of every conversion of an office file.
constexpr std::string_view officeEngineWarning =
    " Export fidelity depends on the local office engine. Review fonts, formulas and page layout.";

// The short texts of a missing tool; a conversion uses the short text only for ImageMagick and
// the generic text otherwise.
constexpr std::string_view magickRequirement = "Requires local ImageMagick (magick).";
// firstMissing uses these texts for every listed tool when shortTexts is set, and otherwise only
// for magick.
constexpr std::pair<std::string_view, std::string_view> toolRequirements[] = {
    {"magick", magickRequirement},
    {"ffmpeg", "Requires local ffmpeg."},
    {"qpdf", "Requires local qpdf."},
};

// ---- Helpers -----------------------------------------------------------------------------------

std::mutex applicationsMutex;
// Empty means the default folder; only ApplicationsFolderOverride sets and restores it, always
// under applicationsMutex.
std::optional<std::filesystem::path> applicationsOverride;

template <typename Range>
bool contains(const Range& range, std::string_view value)
{
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return contains(set, value);
}

std::string upper(std::string text)
{
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string capitalized(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string trimmed(std::string_view text)
{
    // Only spaces are trimmed: "  note " gives "note", and a text of only spaces gives an empty
    // string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Lower-case extension of a file, without the point.
std::string extensionOf(const FileInfo& file)
{
    // extension() keeps the leading point, hence the erase. "a.TAR.GZ" gives "gz", and a name
    // without a point gives an empty string.
    std::string ext = file.url.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return lower(std::move(ext));
}

bool found(const std::string& tool)
{
    return LocalToolchain::find(tool).has_value();
}

std::string missingToolText(std::string_view tool)
{
    return "Requires local " + std::string(tool) + ". Install it and reselect the file.";
}

// Returns the text for the first tool, in list order, that LocalToolchain cannot find. Example:
// tools {ffmpeg, qpdf} with only qpdf found and shortTexts false give "Requires local ffmpeg.
// Install it and reselect the file."; a missing magick always gets its short text.
std::optional<std::string> firstMissing(const std::vector<std::string>& tools, bool shortTexts)
{
    for (const auto& tool : tools) {
        if (found(tool))
            continue;
        for (const auto& [name, text] : toolRequirements)
            if (name == tool && (shortTexts || name == "magick"))
                return std::string(text);
        return missingToolText(tool);
    }
    return std::nullopt;
}

bool bundleExists(std::string_view bundle)
{
    std::error_code error; // an unreadable folder counts as an absent application
    return std::filesystem::exists(CapabilityCatalog::applicationsFolder() / bundle, error);
}

// The conversion rows of a kind, in offer order.
std::vector<CapabilityRow> conversionsOf(const std::vector<CapabilityRow>& rows, const std::string& kind)
{
    std::vector<CapabilityRow> result;
    for (const auto& row : rows)
        if (row.isConversion() && row.offeredFor(kind, 1))
            result.push_back(row);
    return result;
}

bool offersConversion(const std::vector<CapabilityRow>& rows, const std::string& kind, const std::string& id)
{
    return std::any_of(rows.begin(), rows.end(), [&](const CapabilityRow& row) {
        return row.isConversion() && row.id == id && row.offeredFor(kind, 1);
    });
}

std::string formatWarning(const FileInfo& first, const CapabilityRow& row)
{
    std::string warning = row.warning;
    // Only the first file's extension is tested, so a mixed selection gets the office warning
    // whenever its first file has one of these extensions.
    if (isOneOf(extensionOf(first), {"pages", "key", "numbers", "ppt", "pptx", "xls", "xlsx", "ods"}))
        warning += officeEngineWarning;
    // Trimming removes the leading space of officeEngineWarning when the row has no warning of its
    // own.
    return trimmed(warning);
}

FileCapability formatOf(const std::vector<FileInfo>& files, const CapabilityRow& row)
{
    const FileInfo& first = files.front();
    const std::string target = row.name();
    FileCapability capability;
    capability.id = row.id;
    capability.title = row.title;
    capability.ext = row.ext;
    // Example: kind "image" and a row named "png" give "Image → PNG · offline".
    capability.summary = capitalized(first.kind) + " → " + upper(target) + " · offline";
    // The first file that lacks something decides the requirement; when every file has what it
    // needs, the requirement stays empty.
    for (const auto& file : files) {
        capability.requirement = CapabilityCatalog::requirement(file.kind, extensionOf(file), target);
        if (capability.requirement)
            break;
    }
    capability.warning = formatWarning(first, row);
    capability.fields = row.fields;
    return capability;
}

FileCapability toolOf(const std::string& kind, const CapabilityRow& row)
{
    FileCapability capability;
    capability.id = row.id;
    capability.title = row.title;
    capability.ext = row.ext;
    capability.summary = capitalized(kind) + " · local operation";
    // Tool operations always use the short texts for missing tools.
    capability.requirement = firstMissing(row.tools, true);
    capability.warning = trimmed(row.warning);
    capability.fields = row.fields;
    capability.combined = row.combined;
    capability.nativeAction = row.nativeAction;
    return capability;
}

// The rows of the offer for these files, each with its capability.
std::vector<std::pair<CapabilityRow, FileCapability>> formatRows(const std::vector<FileInfo>& files)
{
    std::vector<std::pair<CapabilityRow, FileCapability>> offer;
    if (files.empty())
        return offer;
    const auto rows = universal::capabilityRows();
    // Candidates come from the first file's kind, and a row is kept only when every file's kind
    // offers the same id. The offer is thus the intersection, in the first kind's order.
    for (auto& row : conversionsOf(rows, files.front().kind)) {
        const bool common = std::all_of(files.begin(), files.end(), [&](const FileInfo& file) {
            return offersConversion(rows, file.kind, row.id);
        });
        if (common) {
            FileCapability capability = formatOf(files, row);
            offer.emplace_back(std::move(row), std::move(capability));
        }
    }
    return offer;
}

std::vector<std::pair<CapabilityRow, FileCapability>> toolRows(const std::vector<FileInfo>& files)
{
    std::vector<std::pair<CapabilityRow, FileCapability>> offer;
    if (files.empty())
        return offer;
    const std::string& kind = files.front().kind;
    // A selection of mixed kinds gets no tool operations at all.
    if (!std::all_of(files.begin(), files.end(), [&](const FileInfo& file) { return file.kind == kind; }))
        return offer;
    for (auto& row : universal::capabilityRows()) {
        // Unlike conversions, tool rows are asked with the real number of selected files.
        if (row.isConversion() || !row.offeredFor(kind, files.size()))
            continue;
        FileCapability capability = toolOf(kind, row);
        offer.emplace_back(std::move(row), std::move(capability));
    }
    return offer;
}

// Keeps the capabilities in offer order and drops the rows.
std::vector<FileCapability> capabilitiesOf(std::vector<std::pair<CapabilityRow, FileCapability>> offer)
{
    std::vector<FileCapability> result;
    for (auto& [row, capability] : offer)
        result.push_back(std::move(capability));
    return result;
}

} // namespace

OptionField CapabilityCatalog::field(std::string key, std::string label, channel::Value defaultValue, std::string type,
                                     std::optional<double> minimum, std::optional<double> maximum)
{
    // The wire type string is turned into an option kind here; minimum and maximum stay empty
    // unless given.
    return OptionField{.key = std::move(key),
                       .kind = optionKindOfWireType(type),
                       .label = std::move(label),
                       .defaultValue = std::move(defaultValue),
                       .minimum = minimum,
                       .maximum = maximum};
}

std::filesystem::path CapabilityCatalog::applicationsFolder()
{
    std::lock_guard lock(applicationsMutex);
    // The override is read under the lock, so a value set from another thread is seen whole;
    // without one the result is /Applications.
    return applicationsOverride.value_or("/Applications");
}

// The previous value is kept so that nested overrides restore in reverse order as they are
// destroyed.
ApplicationsFolderOverride::ApplicationsFolderOverride(std::filesystem::path folder)
{
    std::lock_guard lock(applicationsMutex);
    previous_ = applicationsOverride;
    applicationsOverride = std::move(folder);
}

ApplicationsFolderOverride::~ApplicationsFolderOverride()
{
    std::lock_guard lock(applicationsMutex);
    applicationsOverride = previous_;
}

// Sources in iWorkApplications depend on their bundle alone. Every other source depends on the
// first missing tool from conversionTools, with the generic texts except for magick. When
// conversionTools yields nothing, nothing is required.
std::optional<std::string> CapabilityCatalog::requirement(const std::string& kind, const std::string& source,
                                                          const std::string& target)
{
    for (const auto& application : iWorkApplications) {
        if (source == application.source) {
            if (bundleExists(application.bundle))
                return std::nullopt;
            return std::string(application.requirement);
        }
    }
    const auto tools = universal::conversionTools(kind, source, target);
    return tools ? firstMissing(*tools, false) : std::nullopt;
}

std::vector<FileCapability> CapabilityCatalog::formats(const std::vector<FileInfo>& files)
{
    return capabilitiesOf(formatRows(files));
}

// Each kind named by a conversion row appears once, and sorting makes the result independent of
// row order.
std::vector<std::string> CapabilityCatalog::kinds()
{
    std::vector<std::string> kinds;
    for (const auto& row : universal::capabilityRows())
        if (row.isConversion())
            for (const auto& kind : row.kinds)
                if (!contains(kinds, kind))
                    kinds.push_back(kind);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

std::vector<FileCapability> CapabilityCatalog::tools(const std::vector<FileInfo>& files)
{
    return capabilitiesOf(toolRows(files));
}

std::optional<universal::CapabilityRow> CapabilityCatalog::offeredRow(const std::vector<FileInfo>& files,
                                                                      const std::string& id)
{
    // Conversion rows come before tool rows, so when both share an id the conversion row is
    // returned.
    auto offer = formatRows(files);
    for (auto& entry : toolRows(files))
        offer.push_back(std::move(entry));
    for (auto& [row, capability] : offer)
        if (row.id == id)
            return std::move(row);
    return std::nullopt;
}

} // namespace sorvane
