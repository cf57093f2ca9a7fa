// scene_changes.h — the scene changes a screen asks for without including the screen it opens:
// the play scene goes back to the stage scene, the stage scene back to the top screen. The top
// floor (app/) says once at start how each is opened (AppDelegate::installSceneOpeners), so no
// screen includes a screen above it. Depends on the engine log.
#pragma once

#include <functional>

namespace SceneChanges {

enum class Target { Top, Stages };

// How target is opened; an empty function forgets it.
void setOpener(Target target, std::function<void()> opener);
// Opens target; without an opener it logs one line and does nothing.
void open(Target target);

}  // namespace SceneChanges
