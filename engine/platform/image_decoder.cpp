/*
 * Carries each picture through two queues: the worker decodes its bytes, then a task on the engine
 * queue runs the handler.
 */
#include "engine/platform/image_decoder.h"

#include "engine/core/scheduler.h"

namespace engine {

ImageDecoder::ImageDecoder(EngineQueue& queue) : queue_(queue) {}

ImageDecoder::~ImageDecoder() = default;

void ImageDecoder::decode(std::string bytes, Handler handler) {
    // Raised before posting, since a task that finished first would wrap the unsigned count below
    // zero.
    pending_->fetch_add(1);
    auto counter = pending_;
    worker_.post(
        [this, bytes = std::move(bytes), handler = std::move(handler), counter]() mutable {
            std::optional<Image> picture = decodeImage(bytes);
            queue_.post([handler = std::move(handler), picture = std::move(picture), counter]() mutable {
                if (handler) handler(std::move(picture));
                // Lowered only after the handler returns, so a handler calling pending() still
                // counts its own picture.
                counter->fetch_sub(1);
            });
        },
        [counter] { counter->fetch_sub(1); });
}

}  // namespace engine
