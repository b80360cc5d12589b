#pragma once

#include <mutex>

namespace sorvane {

// The stop flag of one job: set by the main thread (cancel, quit), read by the worker at its
// check points. It never goes back to false; every job gets a new token.
class CancellationToken {
public:
    void cancel();
    // Throws ConversionFailure::cancelled() once the token is cancelled.
    void check() const;
    bool isCancelled() const;

private:
    mutable std::mutex lock_;
    bool value_ = false;
};

} // namespace sorvane
