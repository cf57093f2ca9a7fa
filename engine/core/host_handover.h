// host_handover.h — the one way a platform host's calls get into a running game from the
// host's own threads (a phone's UI thread, a browser's event loop, any thread at all).
// Depends on scheduler.h (the engine queue) and log.h.
//
// A handed-over call joins the running game's engine queue: it runs on the engine thread at
// the start of the next frame, after every call handed over before it. Nothing of the game
// runs on the calling thread, and the caller never waits for a frame. While no game runs
// (before the first boot, between runs, during a run's teardown, after it) a call is dropped
// with one detail line naming it. The hand-over lives as long as the process; each run opens
// it at boot and the director's reset closes it, dropping (and naming, in one detail line)
// what was handed over but not yet run.
#pragma once

#include <functional>

namespace engine {

class EngineQueue;

namespace HostHandover {

// Any thread, any time: queues fn for the engine thread's next frame. `what` (a string that
// lives as long as the process, such as a callback's name) names it in the log. Returns false
// when no game runs: fn is then dropped, never run.
bool post(const char* what, std::function<void()> fn);
// Whether a game is taking host calls now (any thread; the answer may be stale at once).
bool isOpen();

// Engine side. open: a run's calls go to `queue` from now on (it must outlive close).
// close: no more calls are taken; one detail line (when any came) says how many of each were
// run this run and which were handed over too late to run. Both are no-ops when already so.
void open(EngineQueue& queue);
void close();

}  // namespace HostHandover

}  // namespace engine
