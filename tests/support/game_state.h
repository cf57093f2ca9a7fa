// game_state.h — the process-wide game state that test fixtures set up and put back. Depends on
// the game's singletons and the Director (through the harness the test made first).
#pragma once

// Puts the game's own state back to a fresh process's: the string table and language, the
// catalogue, the remote settings, the in-memory result count and the Five kit's set-up.
void resetGameState();

// Resets the game state, then does what a launch does before its first scene: the app's
// search paths, the scene openers and the sound. Call it after making the harness.
void setUpLikeLaunch();
