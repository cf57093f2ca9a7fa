// first_tutorial.h — every new player is led into the tutorial (stage 0, section 1) once: at
// the first consent where the region needs consent, else at the first press of Start.
// Depends on PlayerFlags ("playedTutorial"), the catalogue and its progress, and the play scene.
#pragma once

namespace FirstTutorial {

// True when this player is to be led into the tutorial now: never led there before, the
// catalogue holds it, and nothing has been played yet (no section cleared, nothing opened but
// where a first launch starts). A player who has played keeps going where they left off.
bool isDue();
// Records that the player has been led there ("playedTutorial") and replaces the running
// scene with the tutorial's play scene inside a 0.5 s fade through black.
void open();

}  // namespace FirstTutorial
