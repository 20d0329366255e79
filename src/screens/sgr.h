// Cells to text for anything that shows a screen as a terminal does: glyphs
// as UTF-8 code page 437 (or the platform's ASCII fallback), colours as 16-colour
// SGR codes with the terminal backend's colour mapping. Used by dweller-page
// (show, .txt files) and by recordings of the screen.
//
// Only the glyph tables' printable characters and the escape sequences made
// here are written: no byte of a cell ever reaches a terminal as a control code.
// Colours are always explicit (attribute 7 is light grey on black, not the
// terminal's default), as the terminal backend shows them; only the low 8 bits
// of an attribute count, as on the console.
#pragma once

#include <string>

#include "cell.h"

struct sgr_mode {
    bool color;  // SGR colour codes; false: glyphs only
    bool utf8;   // UTF-8 glyphs; false: the ASCII fallback
    // The bytes go into a cast's JSON strings, to be played as they are (no
    // terminal driver adds a carriage return to a line feed).
    bool cast = false;
};

// What a terminal fed by these functions shows now.
struct sgr_state {
    sgr_mode mode;
    int attr;  // attribute it draws in; -1 for its default colours (after SGR 0) or unknown
    int x;     // where its next glyph goes; -1 when unknown, which is also
    int y;     // the case after a glyph in the last column (a pending wrap)
};

// A terminal in its default colours with the cursor somewhere unknown.
sgr_state sgr_start(sgr_mode mode);

// Appends glyph g (UTF-8 or its ASCII fallback).
void sgr_glyph(std::string& out, bool utf8, unsigned char g);
// Appends SGR 0 unless the terminal is in its default colours already.
void sgr_reset(std::string& out, sgr_state& s);
// Appends a cursor move to (x, y) ("ESC [ y+1 ; x+1 H") unless it is there.
void sgr_goto(std::string& out, sgr_state& s, int x, int y);

// The whole page as 25 lines of 80 cells, each line ending in "\n" after
// SGR 0, so the terminal's default colours never change under a newline.
std::string sgr_page(const tsym cells[][screenw], sgr_mode mode);

// Appends what turns a terminal showing shown into one showing after, and
// makes shown a copy of after (the cells that changed, at least): the
// changed cells one colour at a time (the terminal's current one first), each
// colour's in reading order, getting from one to the next by the cheapest of
// an absolute move, a relative one (forward, back, down, or a carriage return
// and line feeds; in cast mode also up, and tabs to the stops every 8 columns
// that a terminal starts with) and writing a short gap's cells again (in cast
// mode also from the tab stop before the next cell), each weighed by the
// bytes it writes. shown == nullptr: every cell has changed. The colours are
// left as the last cell set them (sgr_reset ends them).
void sgr_changes(std::string& out, sgr_state& s, tsym shown[][screenw], const tsym after[][screenw]);
