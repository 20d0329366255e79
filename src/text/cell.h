// The screen's size and its cell, the one type for a glyph and its colours:
// in a page (the editor's, a page file's, every format's), in the console's
// screen buffer and in the frames of the game.
#pragma once

#include <cstdint>

constexpr int screenw = 80;  // columns of the screen and of a page
constexpr int screenh = 25;  // rows

// One cell: the glyph, a code page 437 byte, and the colour attribute, 16 *
// background + foreground. A page read from a file may hold any attribute up
// to 255, negative ones too; the console keeps its low 16 bits (con_block),
// and what shows colours on a terminal or in a picture its low 8.
struct tsym {
    uint8_t sym;
    int32_t attr;

    bool operator==(const tsym&) const = default;
};

// A full screen: 25 rows of 80 cells, page[y][x].
using tpage = tsym[screenh][screenw];
