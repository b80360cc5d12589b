#include "shell/cli/inspect_command.h"

#include "channel/path_value.h"

#include "core/base/conversion_failure.h"
#include "core/bridge/bridge.h"
#include "core/files/file_inspector.h"
#include "core/universal/job_engine.h"
#include "shell/cli/json_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sorvane {

namespace {

using nlohmann::ordered_json;

// A path from the command line as the file it names: relative paths are taken from the current
// folder, as a file manager would hand them over.
std::filesystem::path fileOf(const std::string& argument)
{
    std::filesystem::path path(argument);
    if (path.empty() || path.is_absolute())
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

ordered_json fileJson(const FileInfo& file)
{
    // JSON is text: a path that is not UTF-8 shows its bad bytes as U+FFFD, as a name does.
    channel::Map map = file.json();
    map["path"] = channel::displayText(file.url.string());
    return toOrderedJson(map, {"path", "name", "kind", "detail"});
}

ordered_json capabilitiesJson(const std::vector<FileCapability>& capabilities)
{
    ordered_json list = ordered_json::array();
    for (const auto& capability : capabilities) {
        ordered_json json =
            toOrderedJson(capability.json(), {"id", "title", "extension", "summary", "available", "requirement",
                                              "warning", "combined", "nativeAction", "fields"});
        ordered_json fields = ordered_json::array();
        for (const auto& field : capability.fields)
            fields.push_back(toOrderedJson(field.json(), {"key", "label", "default", "type"}));
        json["fields"] = std::move(fields);
        list.push_back(std::move(json));
    }
    return list;
}

void print(const ordered_json& json)
{
    const std::string line = jsonLine(json);
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int runInspectCommand(const std::vector<std::string>& paths)
{
    int status = 0;
    for (const auto& argument : paths) {
        try {
            print(fileJson(FileInspector::inspect(fileOf(argument))));
        } catch (const std::exception& e) {
            ordered_json failure;
            failure["path"] = argument;
            failure["error"] = failureDescription(e);
            print(failure);
            status = 1;
        }
    }
    std::fflush(stdout);
    return status;
}

int runOffersCommand(const std::vector<std::string>& paths)
{
    ordered_json offer;
    if (paths.size() > Bridge::maxSelection) {
        offer["files"] = ordered_json::array();
        offer["message"] = Bridge::tooManyMessage;
        print(offer);
        std::fflush(stdout);
        return 1;
    }
    std::vector<FileInfo> files;
    std::size_t failures = 0;
    std::string firstFailure;
    for (const auto& argument : paths) {
        try {
            files.push_back(FileInspector::inspect(fileOf(argument)));
        } catch (const std::exception& e) {
            ++failures;
            // As the palette says it: the file the reason speaks of, then the reason.
            if (firstFailure.empty())
                firstFailure = fileOf(argument).filename().string() + ": " + failureDescription(e);
        }
    }
    ordered_json fileList = ordered_json::array();
    for (const auto& file : files)
        fileList.push_back(fileJson(file));
    offer["files"] = std::move(fileList);
    offer["message"] = failures > 0 ? std::to_string(failures) + " file(s) unavailable. " + firstFailure : "";
    // The engine's offer, as the palette gets it.
    JobEngine engine;
    offer["formats"] = capabilitiesJson(engine.formats(files));
    offer["tools"] = capabilitiesJson(engine.tools(files));
    print(offer);
    std::fflush(stdout);
    return failures > 0 ? 1 : 0;
}

} // namespace sorvane
