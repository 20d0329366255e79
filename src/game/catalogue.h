// The catalogue of the world of a new game: the size of its map, and the
// look of each kind of tile, wall, item and character, with its name. Read
// by the world's setup, and by what tells a listener what the map shows
// (the screen's glyphs are these looks).
#pragma once

#include "game.h"

inline constexpr int world_w = 60;
inline constexpr int world_h = 25;

// Tile catalogue; a tile's index is its place here.
inline constexpr ttile tile_catalogue[] = {
    // walk nframes name      frames: glyph, attribute
    {tile_walkable, 1, "ground", {{249, 6}}},              // small dot, brown
    {2, 3, "water", {{176, 11}, {177, 11}, {178, 11}}},    // the three shades, light cyan
    {tile_walkable, 1, "bridge", {{61, 103}}},             // '=', across a vertical stretch
    {tile_walkable, 1, "bridge", {{186, 103}}},            // double bar, across the horizontal one
};

// Object templates; every wall of the world is made from the first.
inline constexpr tobject object_templates[] = {
    // x  y  level kind nframes name           frames: glyph, attribute
    {0, 0, 0, -1, 1, "ground wall", {{219, 6}}},   // full block, brown
    {0, 0, 0, -1, 1, "stone wall", {{219, 7}}},    // full block, light grey
};

// Item templates.
inline constexpr titem item_templates[] = {
    // x  y  level value kind name    look
    {0, 0, 0, 1, -1, "gold", {36, 14}},   // '$', yellow
};

// Character templates.
inline constexpr tchar char_templates[] = {
    // x  y  level delay ctime gold kind name          look
    {0, 0, 0, 500, 0, 0, -1, "dweller", {64, 11}},      // '@', light cyan
    {0, 0, 0, 1000, 0, 0, -1, "salamander", {244, 2}},  // top half of an integral, green
};
