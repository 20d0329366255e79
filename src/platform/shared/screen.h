// The console screen buffer that every backend shares, and what backends and
// tests may see of it. The system itself only uses platform.h.
#pragma once

#include <string>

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

// The screen as 25 lines of UTF-8 text (code page 437, glyph 0 as a blank),
// each line ending in '\n'.
std::string screen_text();
// The screen's attributes as 25 lines of 80 four-digit lower-case hex numbers,
// each line ending in '\n'.
std::string screen_attrs();
// The same two, appended to out: a record of dweller-replay is built in one
// buffer and written at once.
void screen_append_text(std::string& out);
void screen_append_attrs(std::string& out);
// One row of screen_text() without its line break, for tests.
std::string screen_row(int y);
