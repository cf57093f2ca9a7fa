// image_decoder.h — decodes pictures on a worker thread of its own, so that a large or hostile
// picture never holds up a frame. Results come back through the engine queue.
// Depends on image.h, the engine queue and the work queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/work_queue.h"
#include "engine/platform/image.h"

namespace engine {

class EngineQueue;

class ImageDecoder {
public:
    using Handler = std::function<void(std::optional<Image>)>;

    // NOTE: the queue must outlive the decoder; results are posted to it from the worker.
    explicit ImageDecoder(EngineQueue& queue);
    // Drops the pictures not yet started, waits for the one being decoded and joins the worker;
    // the handlers of dropped pictures never run.
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Decodes bytes as decodeImage does, on the worker; the handler then runs on the engine
    // thread (at a frame start) with the picture, or nullopt when the bytes are none.
    void decode(std::string bytes, Handler handler);
    // Pictures handed over whose handler has not run yet.
    size_t pending() const { return pending_->load(); }

private:
    EngineQueue& queue_;
    // Shared with results waiting in the queue, which may run after the decoder is gone.
    std::shared_ptr<std::atomic<size_t>> pending_ = std::make_shared<std::atomic<size_t>>(0);
    // NOTE: declared last, so that its worker stops before the members it uses go.
    WorkQueue worker_{1};
};

}  // namespace engine
