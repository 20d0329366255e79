// The maps the field of view is measured on (bench/fov_bench) and checked on
// (tests/fov_test), built in one place so both see the same cells.
#pragma once

#include "game.h"

enum class tfov_layout {
    setup,        // the world of a new game: border walls, one creature
    clutter_15,   // the same with about 15 % of the interior walled
    clutter_40,   // the same with about 40 % of the interior walled
    maze,         // the interior a maze of one-cell corridors
    creatures_99  // the setup world with 99 creatures
};

struct tfov_map {
    const char* name;
    tfov_layout layout;
    int px, py;  // the player's cell
};

inline constexpr tfov_map fov_maps[] = {
    {"setup_1_1", tfov_layout::setup, 1, 1},
    {"setup_30_12", tfov_layout::setup, 30, 12},
    {"setup_1_23", tfov_layout::setup, 1, 23},
    {"creatures_99_30_12", tfov_layout::creatures_99, 30, 12},
    {"clutter_30_12", tfov_layout::clutter_15, 30, 12},
    {"clutter_40_30_12", tfov_layout::clutter_40, 30, 12},
    {"maze_29_11", tfov_layout::maze, 29, 11},
};

// Builds map m as level 0 of g: a new game's world (game_set), changed as
// m.layout says from a fixed seed, with the player at (m.px, m.py). Walls
// and creatures are whole entries of the lists, so the map can be drawn and
// played as well.
void fov_map_build(tgame& g, const tfov_map& m);
