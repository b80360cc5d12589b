/*
 * Implements the actions listing: it inspects each given path, gets the runnable actions for those
 * files or for every kind of file, and prints them as an aligned text table or as one JSON line.
 * The table helpers turn an action and its option fields into words; printTable measures every
 * column across all actions before printing, so rows line up, and starts a group whenever the
 * heading changes. The JSON helpers carry the same information in a fixed key order for scripts.
 */
#include "shell/cli/actions_command.h"

#include "core/base/conversion_failure.h"
#include "core/files/file_inspector.h"
#include "shell/cli/json_output.h"
#include "shell/cli/option_values.h"
#include "shell/cli/runnable_action.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace sorvane {

namespace {

using nlohmann::ordered_json;

// Text defaults are quoted so they stand apart from the bare words none, true and false; kinds
// without a case fall back to their compact JSON.
std::string defaultText(const channel::Value& value)
{
    switch (value.kind()) {
    case channel::Value::Kind::null:
        return "none";
    case channel::Value::Kind::boolean:
        return value.asBool() ? "true" : "false";
    case channel::Value::Kind::integer:
        return std::to_string(value.asInt());
    case channel::Value::Kind::real:
        return decimalText(value.asDouble());
    case channel::Value::Kind::text:
        return "\"" + value.asText() + "\"";
    default:
        return toJson(value).dump();
    }
}

std::string kindText(const OptionField& field)
{
    // Bounds follow the kind name: with both, minimum 1 and maximum 100 append " 1–100"; with one,
    // a ≥ or ≤ sign. The dash and signs are multi-byte, which columns() accounts for.
    std::string text(optionKindName(field.kind));
    if (field.minimum && field.maximum)
        text += " " + decimalText(*field.minimum) + "–" + decimalText(*field.maximum);
    else if (field.minimum)
        text += " ≥ " + decimalText(*field.minimum);
    else if (field.maximum)
        text += " ≤ " + decimalText(*field.maximum);
    return text;
}

// "one pdf file", "1 to 100 image files"; catalog rows leave the kind to their heading.
std::string filesText(const RunnableAction& action)
{
    // Only built-in actions name their input kind here, because for catalog rows the heading
    // already does; maxFiles 1 reads "one file", and otherwise minFiles 1 and maxFiles 100 read "1
    // to 100 files".
    const std::string kind = action.native ? action.input + " " : "";
    if (action.maxFiles == 1)
        return "one " + kind + "file";
    return std::to_string(action.minFiles) + " to " + std::to_string(action.maxFiles) + " " + kind + "files";
}

// What follows the id on an action's line.
std::string summary(const RunnableAction& action)
{
    // Parts are joined with " · ". File counts appear only when availability is unknown, as in the
    // full listing; a requirement appears only when availability is known and the action cannot
    // run.
    std::vector<std::string> parts;
    if (!action.title.empty())
        parts.push_back(action.title);
    if (action.native && action.availabilityKnown)
        parts.push_back(action.input);
    if (action.runs)
        parts.push_back("runs " + *action.runs);
    if (!action.availabilityKnown)
        parts.push_back(filesText(action));
    else if (action.requirement)
        parts.push_back("not available: " + *action.requirement);
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " · ") + part;
    return text;
}

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string& text)
{
    // Counts bytes that are not of the form 10xxxxxx; "≥ 1" is five bytes but three columns. A
    // wide character still counts as one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width)
{
    // Text already at or over the width gets no padding, instead of an unsigned count that wraps
    // around.
    return text + std::string(width > columns(text) ? width - columns(text) : 0, ' ');
}

std::string heading(const RunnableAction& action, bool forFiles)
{
    // All built-in actions share one heading. Catalog rows carry their input kind only in the full
    // listing, so there each kind forms its own group.
    if (action.native)
        return "Built-in actions";
    return forFiles ? "Catalog conversions and tools, run by local programs"
                    : "Catalog conversions and tools for " + action.input + " files, run by local programs";
}

void printTable(const std::vector<RunnableAction>& actions, bool forFiles)
{
    // Widths are taken over all actions, not per group, so rows in every group line up in the same
    // columns.
    std::size_t idWidth = 0;
    std::size_t keyWidth = 0;
    std::size_t kindWidth = 0;
    std::size_t defaultWidth = 0;
    for (const auto& action : actions) {
        idWidth = std::max(idWidth, columns(action.id));
        for (const auto& field : action.fields) {
            keyWidth = std::max(keyWidth, columns(field.key));
            kindWidth = std::max(kindWidth, columns(kindText(field)));
            defaultWidth = std::max(defaultWidth, columns(defaultText(field.defaultValue)));
        }
    }
    std::string lastHeading;
    for (const auto& action : actions) {
        // A heading is printed each time it differs from the previous action's, so actions must
        // arrive grouped; every group after the first is preceded by a blank line.
        if (const std::string title = heading(action, forFiles); title != lastHeading) {
            std::printf("%s%s:\n", lastHeading.empty() ? "" : "\n", title.c_str());
            lastHeading = title;
        }
        std::printf("  %s  %s\n", padded(action.id, idWidth).c_str(), summary(action).c_str());
        for (const auto& field : action.fields) {
            std::printf("      %s  %s  default %s  %s\n", padded(field.key, keyWidth).c_str(),
                        padded(kindText(field), kindWidth).c_str(),
                        padded(defaultText(field.defaultValue), defaultWidth).c_str(), field.label.c_str());
        }
    }
}

ordered_json fieldJson(const OptionField& field)
{
    ordered_json json;
    json["key"] = field.key;
    json["kind"] = optionKindName(field.kind);
    json["label"] = field.label;
    json["default"] = toJson(field.defaultValue);
    // Missing bounds are written as null, so every field object has the same keys.
    json["minimum"] = field.minimum ? ordered_json(*field.minimum) : ordered_json(nullptr);
    json["maximum"] = field.maximum ? ordered_json(*field.maximum) : ordered_json(nullptr);
    return json;
}

ordered_json actionJson(const RunnableAction& action)
{
    ordered_json json;
    json["id"] = action.id;
    json["native"] = action.native;
    json["title"] = action.title;
    json["input"] = action.input;
    json["runs"] = action.runs ? ordered_json(*action.runs) : ordered_json(nullptr);
    // An action reports either available and requirement, when its availability is known, or
    // minFiles and maxFiles, never both pairs.
    if (action.availabilityKnown) {
        json["available"] = !action.requirement;
        json["requirement"] = action.requirement ? ordered_json(*action.requirement) : ordered_json(nullptr);
    } else {
        json["minFiles"] = action.minFiles;
        json["maxFiles"] = action.maxFiles;
    }
    ordered_json options = ordered_json::array();
    for (const auto& field : action.fields)
        options.push_back(fieldJson(field));
    json["options"] = std::move(options);
    return json;
}

} // namespace

int runActionsCommand(const std::vector<std::string>& paths, bool json)
{
    int status = 0;
    std::vector<FileInfo> files;
    for (const auto& path : paths) {
        try {
            std::error_code ignored;
            // absolute() reports errors through the ignored code and then returns an empty path,
            // in which case the path is inspected as given.
            const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
            files.push_back(FileInspector::inspect(absolute.empty() ? std::filesystem::path(path) : absolute));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), failureDescription(e).c_str());
            status = 1;
        }
    }
    // Follows the paths given, not the ones inspected, so if every path fails the actions are
    // asked for an empty file list, not for all kinds.
    const bool forFiles = !paths.empty();
    const std::vector<RunnableAction> actions = forFiles ? runnableActionsFor(files) : allRunnableActions();
    if (json) {
        ordered_json list = ordered_json::array();
        for (const auto& action : actions)
            list.push_back(actionJson(action));
        // The whole list goes out as one JSON line, even when no action is offered.
        const std::string line = jsonLine(ordered_json{{"actions", std::move(list)}});
        std::fwrite(line.data(), 1, line.size(), stdout);
    } else if (forFiles && actions.empty()) {
        std::puts("No action is offered for these files.");
    } else {
        printTable(actions, forFiles);
    }
    // Flushed before the status returns, so the whole listing is written out even when the caller
    // exits at once.
    std::fflush(stdout);
    return status;
}

} // namespace sorvane
