// The screen's size and its cell, the one type for a glyph and its colours:
// in a page (the editor's, a page file's, every format's), in the console's
// screen buffer and in the frames of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// The cell's layout, which the program relies on, asserted here where it is
// kept. The browser page reads the screen buffer in the layout web.cpp gives
// it (page_start: the size and the fields' places and widths), so it holds
// none of its own.
// - 8 bytes: con_block (screen.cpp) copies and masks a cell as one 64-bit
//   word.
// - The glyph at byte 0, the attribute at byte 4, and the 3 bytes between
//   them padding. The screen buffer keeps its padding zero (screen.cpp writes
//   a cell field by field, masked, or from a blank made whole), so that whole
//   rows compare as bytes: the terminal writer (sgr_changes.cpp) passes over
//   an unchanged row after one memcmp. Padding that is not zero costs that
//   speed only; each cell's fields decide what changed.
static_assert(sizeof(tsym) == 8 && alignof(tsym) == 4);
static_assert(offsetof(tsym, sym) == 0 && sizeof(tsym::sym) == 1);
static_assert(offsetof(tsym, attr) == 4 && sizeof(tsym::attr) == 4);
static_assert(std::is_standard_layout_v<tsym> && std::is_trivially_copyable_v<tsym>);

// A full screen: 25 rows of 80 cells, page[y][x].
using tpage = tsym[screenh][screenw];
