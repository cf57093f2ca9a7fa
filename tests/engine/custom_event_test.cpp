// Custom events: order, removal and addition during a dispatch, weak owners.
#include <gtest/gtest.h>

#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

using Log = std::vector<std::string>;

// Three listeners share one name, and the first changes the list from inside its own callback. A
// removal counts at once, even for a listener whose turn is still to come, while an addition waits
// for the next dispatch.
TEST(CustomEvent, ListenersRemovedDuringADispatchAreSkippedAndAddedOnesWait) {
    Harness h;
    auto& events = Director::getInstance().getEventDispatcher();
    Log log;
    // Declared before the first lambda, which captures it by reference and reads it only during a
    // dispatch, when the real id has been stored.
    EventDispatcher::ListenerId second = 0;
    events.addCustomEventListener("answer", [&] {
        log.push_back("first");
        events.removeCustomEventListener(second);
        events.addCustomEventListener("answer", [&] { log.push_back("added"); });
    });
    second = events.addCustomEventListener("answer", [&] { log.push_back("second"); });
    events.addCustomEventListener("answer", [&] { log.push_back("third"); });

    events.dispatchCustomEvent("answer");
    EXPECT_EQ(log, (Log{"first", "third"}));
    log.clear();
    // The first listener runs again here: its removal finds nothing left, and it registers another
    // "added" that waits in turn, so the log shows one, not two.
    events.dispatchCustomEvent("answer");
    EXPECT_EQ(log, (Log{"first", "third", "added"}));
}

TEST(CustomEvent, TheFirstOfAPairRemovesBothNames) {
    Harness h;
    auto& events = Director::getInstance().getEventDispatcher();
    Log log;
    auto both = [&](const std::string& name) {
        // The name is copied because the string passed in is a temporary. The handler still uses
        // its captures after removing itself, so the dispatcher must keep a running callback alive
        // until it returns.
        return [&, name] {
            log.push_back(name);
            events.removeCustomEventListeners("yes");
            events.removeCustomEventListeners("no");
        };
    };
    events.addCustomEventListener("yes", both("yes-1"));
    events.addCustomEventListener("yes", both("yes-2"));
    events.addCustomEventListener("no", both("no"));
    events.addCustomEventListener("other", [&] { log.push_back("other"); });

    events.dispatchCustomEvent("yes");
    // Already emptied by "yes-1", which also removed "yes-2" before its turn.
    events.dispatchCustomEvent("no");
    events.dispatchCustomEvent("other");
    events.dispatchCustomEvent("nobody listens");
    EXPECT_EQ(log, (Log{"yes-1", "other"}));
    EXPECT_EQ(events.customListenerCount("yes"), 0u);
    EXPECT_EQ(events.customListenerCount("other"), 1u);
}

TEST(CustomEvent, AListenerWhoseOwnerIsGoneIsSkippedAndDropped) {
    Harness h;
    auto& events = Director::getInstance().getEventDispatcher();
    int alive = 0, dead = 0;
    auto screen = std::make_shared<int>(0);
    auto other = std::make_shared<int>(0);
    // The test holds the only lasting reference to this owner, so the reset below really ends it.
    events.addCustomEventListener("done", screen, [&] { ++dead; });
    events.addCustomEventListener("done", other, [&] { ++alive; });
    events.addCustomEventListener("done", [&] { ++alive; });
    EXPECT_EQ(events.customListenerCount("done"), 3u);

    screen.reset();
    EXPECT_EQ(events.customListenerCount("done"), 2u);
    events.dispatchCustomEvent("done");
    EXPECT_EQ(dead, 0);
    EXPECT_EQ(alive, 2);

    // An owner destroyed by an earlier listener of the same dispatch is skipped too.
    events.addCustomEventListener("close", [&] { other.reset(); });
    // Registered after the listener that resets the owner, so ownership has to be checked just
    // before each call, not once at the start.
    events.addCustomEventListener("close", other, [&] { ++dead; });
    events.dispatchCustomEvent("close");
    EXPECT_EQ(dead, 0);
}

// A screen built again and again registers its listeners each time; those of the screens gone
// must go (and what their handlers hold with them) even when their event never comes, as must
// the Back handlers of nodes gone.
TEST(CustomEvent, ListenersOfOwnersGoneAreDroppedAsOthersAreAddedEvenWithoutTheirEvent) {
    Harness h;
    auto& events = Director::getInstance().getEventDispatcher();
    auto held = std::make_shared<int>(0);
    auto screen = std::make_shared<int>(0);
    auto node = Node::create();
    events.addCustomEventListener("never", screen, [held] {});
    events.addBackListener(node, [held] { return true; });
    // One reference is the local variable, and each handler's capture adds one.
    EXPECT_EQ(held.use_count(), 3);

    screen.reset();
    node.reset();
    // Adding is what triggers the cleanup, with neither old event dispatched; one listener of each
    // kind is added.
    events.addCustomEventListener("other", std::make_shared<int>(0), [] {});
    events.addBackListener(Node::create(), [] { return true; });
    // Checked before the count is asked for, so that query cannot be what released the handlers.
    EXPECT_EQ(held.use_count(), 1) << "the handlers of owners gone were let go";
    EXPECT_EQ(events.customListenerCount("never"), 0u);
}

}  // namespace
