// The player's field of view: which cells of a level the player sees.
#pragma once

#include "game.h"

// Sets visible[x][y] for the cells of level's map that the player (chars[0],
// taken to stand on level) sees: every cell of its row and of its column,
// and every cell with a corner that a ray from the centre of the player's
// cell reaches, marched in steps of 0.3 cells in single precision. Objects
// and characters 1 and up stop rays; tiles, items and the player don't.
// Flags are only ever set; those of cells outside the map are left as they
// are. level must be 0..9, with a map of at most 80 x 25.
void game_fov(const tgame& g, int level, bool visible[screenw][screenh]);

// The same cells as bits: bit y of seen[x] for each seen cell (x, y), and
// every other bit of the 80 columns clear. The frame draws from these,
// which spares it a flag a cell.
void game_fov_columns(const tgame& g, int level, uint32_t seen[screenw]);

// The bytes of the shadow tables that game_fov works from: those made before
// the build (fov_tables.cpp), and their spans as bit masks, made from them
// in static storage at the first call of this or of game_fov (in well under
// a millisecond, with nothing allocated).
long game_fov_tables();
