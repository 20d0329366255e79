// The player's field of view: which cells of a level the player sees.
#pragma once

#include "game.h"

// Sets bit y of seen[x] for each cell (x, y) of level's map that the player
// (chars[0], taken to stand on level) sees, and clears every other bit of
// the 80 columns: every cell of its row and of its column, and every cell
// with a corner that a ray from the centre of the player's cell reaches,
// marched in steps of 0.3 cells in single precision. Objects and characters
// 1 and up stop rays; tiles, items and the player don't. level must be
// 0..9, with a map of at most 80 x 25. The frame draws from these bits.
void game_fov_columns(const tgame& g, int level, uint32_t seen[screenw]);

// The bytes of the shadow tables that game_fov_columns works from: those
// made before the build (fov_tables.cpp), and their spans as bit masks, made
// from them in static storage at the first call of this or of
// game_fov_columns (in well under a millisecond, with nothing allocated).
long game_fov_tables();
