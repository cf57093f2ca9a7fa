/*
 * Runs a first-in, first-out job queue on one worker thread: decode() adds a job under the mutex,
 * run() decodes it unlocked and posts handler and picture to the engine queue.
 */
#include "engine/platform/image_decoder.h"

#include "engine/core/scheduler.h"

namespace engine {

// The thread starts here, so worker_ must stay the last member declared: run() uses the others at
// once.
ImageDecoder::ImageDecoder(EngineQueue& queue) : queue_(queue), worker_([this] { run(); }) {}

ImageDecoder::~ImageDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Only unstarted jobs are subtracted; posted results subtract themselves.
        pending_->fetch_sub(jobs_.size());
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void ImageDecoder::decode(std::string bytes, Handler handler) {
    // Counted before the worker can see the job, so the count cannot drop below zero.
    pending_->fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{std::move(bytes), std::move(handler)});
    }
    wake_.notify_one();
}

void ImageDecoder::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::optional<Image> picture = decodeImage(job.bytes);
        queue_.post([handler = std::move(job.handler), picture = std::move(picture),
                     counter = pending_]() mutable {
            if (handler) handler(std::move(picture));
            // Inside its own handler, a picture still counts as pending.
            counter->fetch_sub(1);
        });
    }
}

}  // namespace engine
