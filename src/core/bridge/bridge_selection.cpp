/*
 * Turns dropped, chosen or file-manager-selected paths into the selection the UI shows. select()
 * clears the selection and sends it at once, inspects the files on the worker queue, and posts the
 * result to the main queue. There applyInspection() keeps it only while its revision is still the
 * latest. open() chooses the paths and the palette's anchor frame before showing the palette.
 */
#include "core/bridge/bridge.h"

#include "core/base/conversion_failure.h"

namespace sorvane {

using channel::List;
using channel::Map;

void Bridge::select(const std::vector<std::filesystem::path>& urls, std::optional<std::string> message)
{
    // Dropping or choosing files during a job is ignored.
    if (active_)
        return;
    // Bumping the revision first makes any inspection still running stale: select A takes 4,
    // select B takes 5, and A's result arriving later is dropped since 4 is not 5.
    std::uint64_t revision = ++selectionRevision_;
    selection_.clear();
    formats_.clear();
    tools_.clear();
    selectionMessage_ = message.value_or(emptyMessage);
    sendSelection();
    if (urls.empty())
        return;
    // Over the limit nothing is inspected; the event carries an empty file list and the message,
    // without formats or tools.
    if (urls.size() > maxSelection) {
        selectionMessage_ = tooManyMessage;
        send(channel::bridge::event::selectionResolved, Map{{"files", List{}}, {"message", selectionMessage_}});
        return;
    }
    EngineService* engine = services_.engine.get();
    std::weak_ptr<Bridge> weak = weak_from_this();
    MainQueue* mainQueue = &mainQueue_;
    // The closure holds a weak pointer to the bridge, so a bridge gone before the inspection ends
    // is neither kept alive nor called.
    worker_.async([engine, urls, revision, weak, mainQueue] {
        std::vector<FileInfo> files;
        std::size_t failures = 0;
        std::string firstFailure;
        // A failing file does not stop the rest: it is counted, and only the first failure's text
        // is kept.
        for (const auto& url : urls) {
            try {
                files.push_back(engine->inspect(url));
            } catch (const std::exception& e) {
                ++failures;
                // The message names the file it speaks of: with several files dropped, the
                // reason alone would not say which one it is.
                if (firstFailure.empty())
                    firstFailure = url.filename().string() + ": " + failureDescription(e);
            }
        }
        mainQueue->post([weak, revision, files = std::move(files), failures, firstFailure]() mutable {
            if (auto self = weak.lock())
                self->applyInspection(revision, std::move(files), failures, std::move(firstFailure));
        });
    });
}

void Bridge::applyInspection(std::uint64_t revision, std::vector<FileInfo> files, std::size_t failures,
                             std::string firstFailure)
{
    if (revision != selectionRevision_)
        return; // a newer selection has started since
    selection_.clear();
    for (const auto& file : files)
        selection_.emplace_back(file.json());
    formats_.clear();
    for (const auto& capability : services_.engine->formats(files))
        formats_.emplace_back(capability.json());
    tools_.clear();
    for (const auto& capability : services_.engine->tools(files))
        tools_.emplace_back(capability.json());
    // Two failures give "2 file(s) unavailable. " followed by the first failing file's name and
    // reason.
    selectionMessage_ = failures > 0 ? std::to_string(failures) + " file(s) unavailable. " + firstFailure : "";
    sendSelection();
}

std::optional<std::filesystem::path> Bridge::selectionFolder() const
{
    if (selection_.empty())
        return std::nullopt;
    const channel::Value& path = selection_.front()["path"];
    if (!path.isText() || path.asText().empty())
        return std::nullopt;
    // The folder is the first selected file's parent, e.g. "/a/b/c.pdf" gives "/a/b".
    return std::filesystem::path(path.asText()).parent_path();
}

void Bridge::sendSelection()
{
    send(channel::bridge::event::selectionResolved, Map{
                                                        {"files", selection_},
                                                        {"message", selectionMessage_},
                                                        {"formats", formats_},
                                                        {"tools", tools_},
                                                    });
}

void Bridge::open(bool resolveFinder, std::optional<std::string> message)
{
    // During a job the selection and anchor are left as they are, and the palette is only shown
    // again.
    if (!active_) {
        if (resolveFinder) {
            std::vector<std::filesystem::path> urls;
            std::optional<std::string> failure;
            try {
                urls = services_.finder->resolve();
            } catch (const std::exception& e) {
                failure = failureDescription(e);
            }
            if (failure) {
                services_.palette->beginInvocation(std::nullopt);
                select({}, failure);
            } else {
                services_.palette->beginInvocation(services_.finder->selectedFileFrame());
                select(urls, message);
            }
        } else {
            services_.palette->beginInvocation(std::nullopt);
            select({}, message);
        }
    }
    send(channel::bridge::event::openPalette, Map{{"reduceMotion", services_.workspace->reduceMotion()}});
    services_.palette->show();
}

} // namespace sorvane
