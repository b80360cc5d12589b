/*
 * Tests SerialQueue, which runs closures passed to async one at a time, in order, on a thread
 * other than the caller's. drain returns once the queued work has run, and destruction still runs
 * whatever is queued.
 */
#include "core/dispatch/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace sorvane {
namespace {

TEST(SerialQueue, RunsOneAtATimeInSubmissionOrderOnItsOwnThread)
{
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    std::atomic<bool> offThread{true};
    auto caller = std::this_thread::get_id();
    {
        SerialQueue queue("app.sorvane.conversion");
        EXPECT_EQ(queue.label(), "app.sorvane.conversion");
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                int now = ++concurrent;
                // The counters record how many closures overlap, and a maximum of 1 shows that no
                // two ran together.
                maxConcurrent = std::max(maxConcurrent.load(), now);
                if (std::this_thread::get_id() == caller)
                    offThread = false;
                order.push_back(i);
                --concurrent;
            });
        }
        queue.drain();
        EXPECT_EQ(order.size(), 50u);
        queue.async([&] { order.push_back(50); });
        // The destructor runs what is still queued before it stops.
    }
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(maxConcurrent.load(), 1);
    EXPECT_TRUE(offThread.load());
}

TEST(SerialQueue, KnowsItsOwnThread)
{
    SerialQueue queue("q");
    std::atomic<bool> inside{false};
    // isCurrent reports true inside a closure the queue runs and, below, false on the test's own
    // thread.
    queue.async([&] { inside = queue.isCurrent(); });
    queue.drain();
    EXPECT_TRUE(inside.load());
    EXPECT_FALSE(queue.isCurrent());
}

} // namespace
} // namespace sorvane
