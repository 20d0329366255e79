// The game's pseudo-random generator: the spawner and the creatures draw
// from its one sequence, in the order of a tick's steps, so the same keys
// play the same game everywhere (and a recording replays exactly).
#pragma once

#include <cstdint>

// The next number, 0..32767. Never seeded: every run of the program starts
// from the same state.
int game_rand();
// Puts the generator back at its start, for a new run in the same process
// (run_start; tests).
void game_rand_reset();

// The generator's state, and the generator put back in one, for a copy of a
// whole run (the watcher's seeks).
uint32_t game_rand_state();
void game_rand_restore(uint32_t state);
