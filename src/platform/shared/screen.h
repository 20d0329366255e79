// The console screen buffer that every backend shares, and what backends and
// tests may see of it. The system itself only uses platform.h.
#pragma once

#include "platform.h"

struct screen_state {
    tsym cells[screenh][screenw];  // [row][column]
    int cursor;                    // y * 80 + x; screenw * screenh once past the end
    int attr;                      // attribute of text written next
    int cursor_size;               // percent of a cell
    bool cursor_visible;
    char title[256];               // zero-terminated, raw glyph bytes
    unsigned version;              // grows with every change, for presenting
};

// The one screen of the process.
extern screen_state screen;

// Back to the start: glyph 32 in attribute 7 everywhere, cursor at (0, 0)
// visible at 25 %, attribute 7, no title.
void screen_reset();

// Marks the buffer changed, so that the next present sends it. Whatever
// writes screen's fields directly calls it when done.
void screen_changed();

// The cell a presented cursor shows on: the cursor's own, or the last cell
// once the cursor is past the end.
int screen_cursor_cell();
