// work_queue.h — a few worker threads that run jobs in the order they were posted, for work
// that must not hold up a frame (decoding pictures). A job says what it does and, optionally,
// what to do in its place when the queue goes before it starts. Depends on the standard library.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkQueue {
public:
    using Job = std::function<void()>;

    // threadCount workers (at least one). whenIdle (may be empty) runs on a worker each time
    // the last busy worker finishes and nothing is waiting.
    explicit WorkQueue(unsigned threadCount, Job whenIdle = {});
    // Runs the dropped part of every job not yet started (on the destroying thread), waits for
    // the jobs being run and joins the workers.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Queues run for a worker; dropped runs instead when the queue is destroyed first.
    void post(Job run, Job dropped = {});

private:
    struct Entry {
        Job run, dropped;
    };
    void work();

    Job whenIdle_;
    std::mutex mutex_;  // guards entries_, busy_ and stopping_
    std::condition_variable wake_;
    std::deque<Entry> entries_;
    unsigned busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
