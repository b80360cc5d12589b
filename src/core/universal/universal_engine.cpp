#include "core/universal/universal_engine.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/files/capability_catalog.h"
#include "core/files/file_inspector.h"
#include "core/platform/uuid.h"
#include "core/universal/conversion_router.h"
#include "core/universal/media_operations.h"
#include "core/universal/result_checks.h"
#include "core/universal/tool_operations.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t minInputs = 1;
constexpr std::size_t maxInputs = 100;
constexpr std::string_view convertPrefix = "convert.";
constexpr std::string_view toolPrefix = "tool.";

// One output in the workspace and the input whose name a "result." output takes.
struct Output {
    fs::path file;
    fs::path input;
};

std::optional<std::string> capabilityID(const channel::Map& options)
{
    const auto it = options.find("capabilityID");
    if (it == options.end() || !it->second.isText())
        return std::nullopt;
    return it->second.asText();
}

FileCapability offeredCapability(const std::vector<FileInfo>& files, const std::string& id)
{
    std::vector<FileCapability> offer = CapabilityCatalog::formats(files);
    for (auto& capability : CapabilityCatalog::tools(files))
        offer.push_back(std::move(capability));
    const auto it = std::find_if(offer.begin(), offer.end(), [&](const FileCapability& c) { return c.id == id; });
    if (it == offer.end())
        throw ConversionFailure::message(UniversalEngine::notApplicableText);
    if (it->requirement)
        throw ConversionFailure::message(*it->requirement);
    return *it;
}

// The destination, or the first input's folder, with its links resolved: an existing folder that
// this process may write to.
fs::path outputFolder(const std::optional<fs::path>& destination, const fs::path& firstInput)
{
    fs::path folder = destination ? *destination : firstInput.parent_path();
    if (folder.empty())
        throw ConversionFailure::message(UniversalEngine::notWritableText);
    std::error_code ignored;
    if (fs::path resolved = fs::weakly_canonical(fs::absolute(folder).lexically_normal(), ignored); !resolved.empty())
        folder = resolved;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!S_ISDIR(status.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw ConversionFailure::message(UniversalEngine::notWritableText);
    return folder;
}

// Removes a tree whatever the modes inside it; errors are ignored.
void removeTree(const fs::path& root)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(root, error);
}

// The job's private folder (".sorvane-" + UUID, mode 0700) in the output folder, removed with
// everything in it however the job ends.
class Workspace {
public:
    explicit Workspace(const fs::path& folder) : path_(folder / (".sorvane-" + Uuid::random().text()))
    {
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::chmod(path_.c_str(), 0700) != 0) {
            const int error = errno;
            ::rmdir(path_.c_str());
            throw std::system_error(error, std::generic_category());
        }
    }
    ~Workspace() { removeTree(path_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& path() const { return path_; }

    fs::path itemFolder(std::size_t index) const
    {
        const fs::path item = path_ / ("item-" + std::to_string(index));
        std::error_code error;
        if (!fs::create_directory(item, error))
            throw std::system_error(error ? error : std::make_error_code(std::errc::file_exists));
        return item;
    }

private:
    fs::path path_;
};

// Results placed so far; removed again unless the job completes.
class PlacedResults {
public:
    ~PlacedResults()
    {
        if (completed_)
            return;
        for (const auto& path : paths_) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    void add(fs::path path) { paths_.push_back(std::move(path)); }
    std::vector<fs::path> complete()
    {
        completed_ = true;
        return paths_;
    }

private:
    std::vector<fs::path> paths_;
    bool completed_ = false;
};

} // namespace

UniversalEngine::UniversalEngine(UniversalSettings settings) : settings_(settings) {}

std::vector<fs::path> UniversalEngine::run(const std::vector<fs::path>& inputs,
                                           const std::optional<fs::path>& destination, const channel::Map& options,
                                           CancellationToken& token, const ProgressCallback& progress)
{
    const auto id = capabilityID(options);
    if (inputs.size() < minInputs || inputs.size() > maxInputs || !id)
        throw ConversionFailure::message(chooseCapabilityText);

    std::vector<FileInfo> files;
    files.reserve(inputs.size());
    for (const auto& input : inputs)
        files.push_back(FileInspector::inspect(input));
    const FileCapability capability = offeredCapability(files, *id);

    const fs::path folder = outputFolder(destination, inputs.front());
    RecentWorkspaceFolders(settings_.recentFolders).remember(folder);
    const Workspace workspace(folder);
    const auto total = static_cast<std::int64_t>(files.size());

    std::vector<Output> outputs;
    if (capability.combined) {
        for (auto& file : universal::combined(files, id->substr(toolPrefix.size()), workspace.path(), options, token))
            outputs.push_back({std::move(file), files.front().url});
        if (progress)
            progress(total, total);
    } else {
        for (std::size_t i = 0; i < files.size(); ++i) {
            token.check();
            const fs::path item = workspace.itemFolder(i);
            const auto produced =
                id->starts_with(convertPrefix)
                    ? universal::convert(files[i], id->substr(convertPrefix.size()), item, options, token)
                    : universal::tool(files[i], id->substr(toolPrefix.size()), item, options, token);
            for (const auto& file : produced)
                outputs.push_back({file, files[i].url});
            if (progress)
                progress(static_cast<std::int64_t>(i) + 1, total);
        }
    }
    if (outputs.empty())
        throw ConversionFailure::message(noOutputText);

    std::vector<fs::path> sources;
    for (const FileInfo& file : files)
        sources.push_back(file.url);
    PlacedResults placed;
    std::uint64_t bytes = 0;
    for (const Output& output : outputs) {
        token.check();
        bytes += universal::outputSize(output.file);
        if (bytes > settings_.outputLimit)
            throw ConversionFailure::message(universal::outputLimitText);
        universal::verify(output.file, workspace.path(), token);
        placed.add(
            universal::placeResult(output.file, universal::finalName(output.file, output.input), folder, sources));
    }
    return placed.complete();
}

EngineSettings withUniversalEngine(EngineSettings settings, UniversalSettings universal)
{
    universal.recentFolders = settings.recentFolders;
    settings.universal = [universal](const std::vector<fs::path>& inputs, const std::optional<fs::path>& destination,
                                     const channel::Map& options, CancellationToken& token,
                                     const ProgressCallback& progress) {
        return UniversalEngine(universal).run(inputs, destination, options, token, progress);
    };
    return settings;
}

} // namespace sorvane
