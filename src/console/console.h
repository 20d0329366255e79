// Console display: cursor, colours, single cells and texts, and whole pages.
#pragma once

#include "cell.h"  // tsym, the page (tpage), screenw and screenh
#include "platform.h"

// A text the system writes at a fixed place of the screen: a line of a menu
// or of the help page, a prompt, a label of the game's status panel. Named
// once, where the system writes it, so that what reads the screen back (the
// browser page's words for it, src/app/speech.h) changes with its wording.
struct tlabel {
    int x;
    int y;
    const char* text;
};

// Moves the console cursor; false (and nothing done) outside x 0..80, y 0..24.
bool gotoXY(int x, int y);
// Sets the attribute of text written next; 0 (and nothing done) outside 0..255.
int set_color(int color);
// set_color(7).
int set_default_color();
// Writes ch at (x, y) in color (a negative one means 7), then restores 7.
// A refused position or colour still writes, at the cursor or in the
// current attribute. Always 1.
int PutXY(int x, int y, char ch, int color);
// The same for a zero-terminated text, written unchanged.
int PutsXY(int x, int y, const char* text, int color);
// PutXY(x, y, s.sym, s.attr).
int PutSym(tsym s, int x, int y);
// Sets the console cursor's size (percent of a cell) and visibility.
bool SetCursor(int size, bool visible);

// Writes a page cell by cell through PutSym (slow: four console calls a cell).
int PageOut(const tpage& page);
// Writes a page with one block write.
bool PageOut2(const tpage& page);
// Writes the rectangle region of an 80 x 25 cell buffer, at once.
bool BufferOut(const tsym* buffer, con_rect region);
