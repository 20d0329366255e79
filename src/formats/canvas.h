// The screen that ANSI art and terminal text draw on: a cursor over a canvas
// of any height and of the art's width, of which the page keeps the top-left
// 80 x 25 cells. Used by the .ans and .txt readers.
#pragma once

#include <cstddef>

#include "formats.h"

struct tcanvas {
    tart* art;
    int width;     // glyphs wrap after this column
    int x, y;
    bool pending;  // a glyph went into the last column; the next one wraps
    int saved_x, saved_y;
    int fg, bg;    // console colours as set, before bold, blink and reverse
    bool bold, blink, reverse;
    int max_x, max_y;  // the furthest cell drawn, -1 before any
};

// Starts art on a blank page (glyph 32, attribute 7) with the cursor at the top left.
void canvas_start(tcanvas& c, tart& art, int width);
// Draws glyph g at the cursor in the current colours.
void canvas_glyph(tcanvas& c, unsigned char g);
// Column 0 of the row. A glyph in the last column leaves the cursor there,
// waiting to wrap, so a CR LF right after it makes no empty row.
void canvas_cr(tcanvas& c);
// Column 0 of the next row.
void canvas_lf(tcanvas& c);
// Acts on the escape sequence that starts at data[at] (an ESC) and returns
// where the bytes after it start; a sequence cut off by the end is skipped.
size_t canvas_escape(tcanvas& c, const unsigned char* data, size_t size, size_t at);
// Fills in the art's size and how many of its rows and columns were cut.
void canvas_end(tcanvas& c);
// The console colour (0..15) nearest to r, g, b among the 16 VGA colours.
int nearest_color(int r, int g, int b);
