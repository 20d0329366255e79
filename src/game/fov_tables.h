// The shadow tables of the field of view: for every cell of the quadrant
// right of and below the player, which rays are tested in it. Made once by
// tools/make_fov_tables.cpp into fov_tables.cpp; fov.cpp says how they are
// used.
#pragma once

#include <cstdint>

#include "cell.h"  // screenw, screenh: the rays' points span a map's grid

// The rays go to the points (i + 1/2, j + 1/2) from the centre of the
// player's cell, i = 0..79 and j = 0..24: the corners of the targets.

// Points lo..hi of one row; none when lo > hi.
struct tfov_span {
    uint8_t lo;
    uint8_t hi;
};

// A cell (x, y) is only tested by rays to points i >= x, j >= y, so it has a
// slot for each row j = y..24: fov_first_slot(y) + x * (25 - y) + j - y.
constexpr int fov_first_slot(int y)
{
    return screenw * (y * screenh - y * (y - 1) / 2);
}

struct tfov_tables {
    uint8_t rows[screenh][screenw];  // [y][x]: its rays go to the
                                               // rows y .. y + rows - 1
    tfov_span spans[fov_first_slot(screenh)];
    uint32_t own_column[screenh][screenw];  // [y][x]: bit j when the
                                                      // ray to point (x, j) is tested in it
};

extern const tfov_tables fov_tables;
