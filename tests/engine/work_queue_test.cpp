// The work queue: jobs run in posting order on one worker; a queue destroyed with jobs not
// started runs their dropped part instead (a waiting future must never be left broken); the
// idle hook runs once the last job is done.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/work_queue.h"

TEST(WorkQueue, OneWorkerRunsJobsInPostingOrderAndGoesIdleAfterTheLast) {
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> idle;
    {
        engine::WorkQueue queue(1, [&] { idle.set_value(); });
        std::promise<void> release;
        auto gate = release.get_future().share();
        queue.post([gate] { gate.wait(); });
        for (int i = 0; i < 5; ++i) {
            queue.post([&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            });
        }
        release.set_value();
        idle.get_future().wait();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkQueue, JobsNotStartedWhenTheQueueGoesRunTheirDroppedPart) {
    std::atomic<int> ran{0}, dropped{0};
    std::promise<void> release, started;
    std::thread opener;
    {
        engine::WorkQueue queue(1);
        auto gate = release.get_future().share();
        queue.post([&, gate] {
            started.set_value();
            gate.wait();
            ++ran;
        }, [&] { ++dropped; });
        for (int i = 0; i < 3; ++i) queue.post([&] { ++ran; }, [&] { ++dropped; });
        started.get_future().wait();
        // The running job is let go while the queue is being destroyed.
        opener = std::thread([&] { release.set_value(); });
    }
    opener.join();
    EXPECT_EQ(ran.load() + dropped.load(), 4);
    EXPECT_GE(ran.load(), 1) << "the job already running finishes";
}
