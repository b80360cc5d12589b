// The end of a run told by a desktop notification while the palette is hidden. Its buttons do
// what the finished screen's "Show in Folder" and "Open" do.

#include "core/bridge/bridge.h"

#include "channel/path_value.h"
#include "core/base/conversion_failure.h"

namespace sorvane {

namespace {

constexpr const char* revealKey = "reveal";
constexpr const char* openKey = "open";

std::vector<std::filesystem::path> absoluteOutputs(const channel::Value& args)
{
    std::vector<std::filesystem::path> out;
    if (auto list = channel::listArg(args, "paths"))
        for (const auto& item : *list)
            if (auto path = channel::pathOf(item); path && !path->empty() && path->front() == '/')
                out.emplace_back(*path);
    return out;
}

} // namespace

void Bridge::jobsFinished(const channel::Value& args, const channel::MethodReply& reply)
{
    reply.success();
    // With the palette on screen the finished screen says it all.
    auto summary = channel::textArg(args, "summary");
    if (!services_.notifications || services_.palette->isShown() || !summary)
        return;
    NotificationService::Notification notification{*summary, channel::textArg(args, "body").value_or(""), {}};
    std::vector<std::filesystem::path> outputs = absoluteOutputs(args);
    if (!outputs.empty())
        notification.actions = {{revealKey, "Show in Folder"}, {openKey, "Open"}};
    std::weak_ptr<Bridge> weak = weak_from_this();
    services_.notifications->notify(std::move(notification), [weak, outputs](const std::string& key) {
        auto self = weak.lock();
        if (!self || outputs.empty())
            return;
        try {
            if (key == revealKey)
                self->services_.workspace->reveal(outputs);
            else if (key == openKey)
                self->services_.workspace->open(outputs.front());
        } catch (const ConversionFailure& failure) {
            // Nothing opened, and no screen is there to say why: a notification says it.
            self->services_.notifications->notify({"sorvane", failure.what(), {}}, {});
        } catch (const std::exception&) {
            // Best effort, as the finished screen's buttons are: the results stay where they are.
        }
    });
}

} // namespace sorvane
