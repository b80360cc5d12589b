/*
 * Reports which input a job is on, and how far along it is, through an optional callback; with no
 * callback, or an empty one, every method does nothing. waitingFor() moves the current input, and
 * sinks from sinkFor() report fractions only for that input, all under one mutex.
 */
#include "core/engine/activity_reporter.h"

namespace sorvane {

ActivityReporter::ActivityReporter(const ActivityCallback* callback, const std::vector<std::filesystem::path>& inputs)
    : callback_(callback != nullptr && *callback ? callback : nullptr)
{
    if (callback_ == nullptr)
        return;
    names_.reserve(inputs.size());
    for (const auto& input : inputs)
        names_.push_back(input.filename().string());
}

void ActivityReporter::waitingFor(std::size_t index)
{
    if (callback_ == nullptr)
        return;
    const std::lock_guard lock(mutex_);
    // Repeating the current index, or passing one out of range, sends nothing.
    if (index == current_ || index >= names_.size())
        return;
    current_ = index;
    report(index, std::nullopt);
}

UnitProgress::Sink ActivityReporter::sinkFor(std::size_t index)
{
    if (callback_ == nullptr)
        return {};
    return [this, index](double fraction) {
        const std::lock_guard lock(mutex_);
        // An input worked on ahead of the one the job waits for stays quiet: the bar follows the
        // inputs in order.
        if (index == current_)
            report(index, fraction);
    };
}

void ActivityReporter::report(std::size_t index, std::optional<double> fraction)
{
    (*callback_)(JobActivity{.item = static_cast<std::int64_t>(index) + 1,
                             .items = static_cast<std::int64_t>(names_.size()),
                             .name = names_[index],
                             .fraction = fraction});
}

} // namespace sorvane
