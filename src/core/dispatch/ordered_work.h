#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sorvane {

// Runs a job's units of work (a page to encode, a photo to resize) on a few threads of its own and
// hands their results back in the order they were submitted, so the job's thread stages and
// reports them as a serial loop would. At most `limit` units are submitted and not yet taken
// back: the caller takes the oldest before submitting more, which bounds the memory in flight.
// The threads live as long as the object, so what a thread keeps between units (an encoder's
// buffers) is reused. A unit's failure is rethrown when its result is taken. A unit lives until
// its result is taken, so one that owns much (a rendered page) lets it go before it returns.
// Destruction waits for the units already started and drops the rest. Used by one thread.
template <typename Result>
class OrderedWork {
public:
    // The processors, at least 1 and at most maxWorkers.
    static std::size_t defaultWorkers(std::size_t maxWorkers = 2)
    {
        return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, maxWorkers);
    }

    OrderedWork(std::size_t workers, std::size_t limit) : limit_(std::max<std::size_t>(limit, 1))
    {
        for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i)
            threads_.emplace_back([this] { serve(); });
    }

    ~OrderedWork()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queued_.clear(); // units not yet started never run
        }
        wake_.notify_all();
        for (auto& thread : threads_)
            thread.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    std::size_t limit() const noexcept { return limit_; }
    bool full() const noexcept { return pending_.size() >= limit_; }
    bool empty() const noexcept { return pending_.empty(); }
    // Whether the oldest unit has finished, so taking it does not wait.
    bool frontReady() const
    {
        return !pending_.empty() && pending_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Queues a unit: any callable returning Result, which may own what it works on. The caller
    // keeps the bound: submitting while full() is an error of the caller.
    template <typename Unit>
    void submit(Unit&& unit)
    {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Unit>(unit));
        pending_.push_back(task->get_future());
        {
            const std::lock_guard lock(mutex_);
            queued_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
    }

    // The oldest unit's result, waiting for it; rethrows what the unit threw.
    Result takeFront()
    {
        std::future<Result> next = std::move(pending_.front());
        pending_.pop_front();
        return next.get();
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
                if (queued_.empty())
                    return;
                next = std::move(queued_.front());
                queued_.pop_front();
            }
            next();
        }
    }

    std::size_t limit_;
    std::deque<std::future<Result>> pending_; // the caller's side, in submission order
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queued_;
    bool stopping_ = false;
    std::vector<std::thread> threads_; // last: started after, and joined before, the rest goes
};

} // namespace sorvane
