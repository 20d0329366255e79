// One game, from its opening page to its end.
#pragma once

#include "console.h"

// The labels of the status panel beside the map, each followed by its
// number, and the word of a game lost, over the map.
inline constexpr tlabel game_gold_label = {62, 1, "Gold: "};
inline constexpr tlabel game_ctime_label = {62, 2, "ctime: "};
inline constexpr tlabel game_gtime_label = {62, 3, "gtime: "};
inline constexpr tlabel game_over_label = {16, 10, "Game Over"};

// Plays one game; returns 0 when it ends (Escape or Game Over).
int game_run();
