/*
 * Runs posted jobs, taken first in, first out, on a fixed set of threads that share one queue
 * under mutex_; jobs and callbacks run with the lock released, so a job may itself post.
 */
#include "engine/core/work_queue.h"

#include <algorithm>

namespace engine {

WorkQueue::WorkQueue(unsigned threadCount, Job whenIdle) : whenIdle_(std::move(whenIdle)) {
    for (unsigned i = 0; i < std::max(threadCount, 1u); ++i) workers_.emplace_back([this] { work(); });
}

WorkQueue::~WorkQueue() {
    std::deque<Entry> notStarted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Emptied under the lock so that no worker can still start these; their dropped parts run
        // after the join.
        notStarted.swap(entries_);
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
    for (auto& entry : notStarted) {
        if (entry.dropped) entry.dropped();
    }
}

void WorkQueue::post(Job run, Job dropped) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(Entry{std::move(run), std::move(dropped)});
    }
    wake_.notify_one();
}

void WorkQueue::work() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !entries_.empty(); });
            if (stopping_) return;
            entry = std::move(entries_.front());
            entries_.pop_front();
            ++busy_;
        }
        if (entry.run) entry.run();
        // Releases what the job captured before busy_ falls, so idleness is reported only after
        // that.
        entry = Entry();
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle = --busy_ == 0 && entries_.empty();
        }
        if (idle && whenIdle_) whenIdle_();
    }
}

}  // namespace engine
