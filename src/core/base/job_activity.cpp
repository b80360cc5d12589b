/*
 * Each UnitProgress links itself into a per-thread chain and restores the outer scope when it is
 * destroyed, so report() reaches only the innermost live scope.
 */
#include "core/base/job_activity.h"

#include <algorithm>

namespace sorvane {

namespace {

thread_local UnitProgress* current = nullptr;

} // namespace

UnitProgress::UnitProgress(Sink sink) : sink_(std::move(sink)), outer_(current)
{
    current = this;
}

UnitProgress::~UnitProgress()
{
    current = outer_;
}

bool UnitProgress::listening()
{
    return current != nullptr && current->sink_;
}

void UnitProgress::report(double fraction)
{
    if (listening())
        current->sink_(std::clamp(fraction, 0.0, 1.0));
}

} // namespace sorvane
