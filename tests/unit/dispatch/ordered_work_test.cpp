/*
 * Checks OrderedWork<int>, which runs submitted callables on other threads and hands their results
 * back through takeFront in submission order. Each test submits while full() is false, takes the
 * front result when it is true, and takes the rest until empty() holds. The tests cover uneven run
 * times, how many units run at once, a failing unit's exception and what the destructor waits for.
 */
#include "core/dispatch/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

using namespace std::chrono_literals;

TEST(OrderedWork, HandsResultsBackInSubmissionOrderWhenLaterUnitsFinishFirst)
{
    OrderedWork<int> work(2, 3);
    std::vector<int> taken;
    for (int i = 0; i < 12; ++i) {
        if (work.full())
            taken.push_back(work.takeFront());
        // The earlier unit of each group of three sleeps longest.
        work.submit([i] {
            // For i = 3 this sleeps 5 * (2 - 0) = 10 ms, for i = 4 it sleeps 5 ms and for i = 5 it
            // does not sleep, so later units finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (2 - i % 3)));
            return i;
        });
    }
    while (!work.empty())
        taken.push_back(work.takeFront());
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(OrderedWork, KeepsAtMostItsLimitInFlightAndRunsUnitsAtOnce)
{
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    OrderedWork<int> work(2, 2);
    for (int i = 0; i < 6; ++i) {
        while (work.full())
            work.takeFront();
        work.submit([&] {
            const int now = ++running;
            int seen = mostRunning.load();
            // compare_exchange_weak reloads seen when it fails, so the loop ends once the stored
            // maximum is at least now.
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(20ms);
            --running;
            return 0;
        });
    }
    while (!work.empty())
        work.takeFront();
    EXPECT_EQ(mostRunning.load(), 2);
    EXPECT_TRUE(work.empty());
}

TEST(OrderedWork, RethrowsAUnitsFailureWhenItsResultIsTakenAndDestructionWaitsForTheRest)
{
    std::atomic<bool> lastStarted{false};
    std::atomic<bool> lastFinished{false};
    {
        OrderedWork<int> work(3, 3);
        work.submit([] { return 1; });
        work.submit([]() -> int { throw std::runtime_error("page 2 failed"); });
        work.submit([&] {
            lastStarted = true;
            std::this_thread::sleep_for(30ms);
            lastFinished = true;
            return 3;
        });
        EXPECT_EQ(work.takeFront(), 1);
        EXPECT_THROW(
            {
                try {
                    work.takeFront();
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "page 2 failed");
                    throw;
                }
            },
            std::runtime_error);
        // Waiting until the third unit has started means the scope ends while it is running, so
        // the check after the scope shows the destructor waited for it to finish.
        while (!lastStarted)
            std::this_thread::yield();
    }
    EXPECT_TRUE(lastFinished.load());
}

} // namespace
} // namespace sorvane
