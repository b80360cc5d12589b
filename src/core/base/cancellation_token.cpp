/*
 * Guards a stop flag with a mutex, so that cancel() on the main thread and check() on the worker
 * never race.
 */
#include "core/base/cancellation_token.h"

#include "core/base/conversion_failure.h"

namespace sorvane {

void CancellationToken::cancel()
{
    std::lock_guard guard(lock_);
    value_ = true;
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard guard(lock_);
    return value_;
}

void CancellationToken::check() const
{
    if (isCancelled())
        throw ConversionFailure::cancelled();
}

} // namespace sorvane
