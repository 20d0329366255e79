// The field of view as one flag a cell, for the tests and the benchmark to
// hold against the reference: game_fov_columns' bits spread to bools.
#pragma once

#include "game.h"

// Sets visible[x][y] for the cells of level's map that the player sees, as
// game_fov_columns has them. Flags are only ever set; those of cells outside
// the map are left as they are.
void game_fov(const tgame& g, int level, bool visible[screenw][screenh]);
