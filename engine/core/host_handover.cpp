#include "engine/core/host_handover.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"

namespace engine {

namespace {

// What one run was handed, by name: how many calls came in and how many of them ran.
struct RunCounts {
    std::mutex mutex;
    std::map<std::string, std::pair<unsigned, unsigned>> byName;  // name -> (handed over, run)
};

struct Handover {
    std::mutex mutex;
    EngineQueue* queue = nullptr;  // the running game's; null while none runs
    std::shared_ptr<RunCounts> counts;
};

// NOTE: never destroyed. A host thread may still call in while the process exits and static
// objects are torn down (a JVM ends with its threads running).
Handover& handover() {
    static Handover* const instance = new Handover;
    return *instance;
}

// "adstirSuccess 3, statusNone 1" of the calls that ran (or, with ran false, that did not).
std::string summary(const RunCounts& counts, bool ran) {
    std::string text;
    for (const auto& [name, count] : counts.byName) {
        const unsigned n = ran ? count.second : count.first - count.second;
        if (n == 0) continue;
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(n);
    }
    return text;
}

}  // namespace

bool HostHandover::post(const char* what, std::function<void()> fn) {
    Handover& h = handover();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.queue) {
        logDetail("host call %s dropped: no game is running", what);
        return false;
    }
    std::shared_ptr<RunCounts> counts = h.counts;
    {
        std::lock_guard<std::mutex> countLock(counts->mutex);
        ++counts->byName[what].first;
    }
    // The queue is alive while the lock is held: close takes it before the queue can go.
    h.queue->post([counts, name = std::string(what), fn = std::move(fn)] {
        {
            std::lock_guard<std::mutex> countLock(counts->mutex);
            ++counts->byName[name].second;
        }
        if (fn) fn();
    });
    return true;
}

bool HostHandover::isOpen() {
    Handover& h = handover();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.queue != nullptr;
}

void HostHandover::open(EngineQueue& queue) {
    Handover& h = handover();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.queue) return;
    h.queue = &queue;
    h.counts = std::make_shared<RunCounts>();
}

void HostHandover::close() {
    Handover& h = handover();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.queue) return;
    h.queue = nullptr;
    // Declared before its lock, so that the counts (and their mutex) outlive it.
    const std::shared_ptr<RunCounts> counts = std::move(h.counts);
    std::lock_guard<std::mutex> countLock(counts->mutex);
    if (counts->byName.empty()) return;  // a host that calls on the engine thread itself (the desktop)
    const std::string ran = summary(*counts, true);
    const std::string late = summary(*counts, false);
    // Said under the lock, so that no line of a call dropped meanwhile lands inside this one.
    logDetail("host calls run this run: %s%s%s", ran.empty() ? "none" : ran.c_str(),
              late.empty() ? "" : "; handed over too late to run: ", late.c_str());
}

}  // namespace engine
