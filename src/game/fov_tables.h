// The shadow tables of the field of view: for every cell of the quadrant
// right of and below the player, which rays are tested in it. Made by
// tools/make_fov_tables.cpp (build/tests/make_fov_tables --header >
// src/game/fov_tables.h, and the tables into fov_tables.cpp); not edited
// by hand. fov.cpp says how they are used.
#pragma once

#include <cstdint>

#include "cell.h"  // screenw, screenh: the rays' points span a map's grid

// The rays go to the points (i + 1/2, j + 1/2) from the centre of the
// player's cell, i = 0..79 and j = 0..24: the corners of the targets.
static_assert(screenw == 80 && screenh == 25);

// Points lo..hi of one row; none when lo > hi.
struct tfov_span {
    uint8_t lo;
    uint8_t hi;
};

// The spans of all the cells: one for each row of points a cell has rays
// in, from its own row on.
constexpr int fov_slots = 13734;

struct tfov_tables {
    // [y][x]: cell (x, y) has rays in the rows of points y .. y + rows - 1.
    uint8_t rows[screenh][screenw];
    // Their spans, cell by cell in the order (0, 0), (1, 0) .. (79, 0), (0, 1)
    // .., a cell's rows in order.
    tfov_span spans[fov_slots];
    // [y][x]: bit j when the ray to point (x, j) is tested in cell (x, y).
    uint32_t own_column[screenh][screenw];
};

extern const tfov_tables fov_tables;
