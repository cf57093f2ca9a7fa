/*
 * Keeps one opener function per target in a table that setOpener fills and open calls.
 */
#include "util/scene_changes.h"

#include <map>

#include "engine/core/log.h"

namespace SceneChanges {

namespace {

// A function-local static is built on first use, so static initialization order does not matter.
std::map<Target, std::function<void()>>& openers() {
    static std::map<Target, std::function<void()>> table;
    return table;
}

const char* nameOf(Target target) {
    switch (target) {
        case Target::Top: return "top";
        case Target::Stages: return "stages";
    }
    return "?";
}

}  // namespace

void setOpener(Target target, std::function<void()> opener) {
    if (opener) {
        openers()[target] = std::move(opener);
    } else {
        openers().erase(target);
    }
}

void open(Target target) {
    const auto found = openers().find(target);
    if (found == openers().end()) {
        engine::logDetail("scene change to the %s scene skipped: no opener installed", nameOf(target));
        return;
    }
    // Runs a copy, so an opener that replaces or erases its own entry does not destroy itself
    // mid-call.
    const std::function<void()> opener = found->second;
    opener();
}

}  // namespace SceneChanges
