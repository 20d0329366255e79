// Inside the SGR writer: the cursor as the terminal moves it, and the ways
// of moving it to a cell. What a way costs is the weight (sgr_cost) of the
// bytes sgr_path_bytes writes for it: each piece of a move (an absolute move,
// the rows down or up, the way along a row) is written once by the same
// writers, into tables that keep its cost, and the writer can then compare
// ways at the price of a look-up.
#pragma once

#include <cstddef>
#include <string>

#include "sgr.h"

// Writes n cells at the cursor, one after the other, each in its colours;
// the cursor moves on (or becomes unknown after the last column, where
// terminals leave a wrap pending).
void sgr_put_cells(std::string& out, sgr_state& s, const tsym cells[], int n);
// The most bytes one cell takes: its colours and its glyph.
constexpr int sgr_cell_room = 16;
// What sgr_put_cells appends, written at out instead (room for
// n * sgr_cell_room bytes, n at most screenw); returns how many bytes.
int sgr_cells_bytes(char* out, sgr_state& s, const tsym cells[], int n);
// What the bytes sgr_put_cells would append weigh (sgr_cost), as the sum
// of its pieces: the colour codes it would write, and each glyph's bytes,
// written once for every glyph and weighed. Once the sum reaches limit, it
// may stop there: a number of at least limit then.
int sgr_cells_cost(const sgr_state& s, const tsym cells[], int n, int limit = 1 << 30);

// Writes n (0 or more) in decimal at out, which has room for 10 digits;
// returns how many it wrote.
int sgr_number(char* out, int n);

// What bytes cost where they go: in a cast, their length in a JSON string
// (json_string in cast.h): six for an escape character, two for a carriage
// return, line feed, tab, backspace, quote or backslash; elsewhere one each.
int sgr_cost(const sgr_state& s, const char* bytes, size_t n);
int sgr_cost(const sgr_state& s, const std::string& bytes);

// A way from the cursor to a cell: an absolute move, or a relative one made
// of a carriage return, rows down (line feeds or ESC [ n B) or up
// (ESC [ n A), then tabs forward and columns forward (ESC [ n C) or back
// (backspaces or ESC [ n D).
struct sgr_path {
    bool absolute;     // ESC [ y ; x H, and nothing else
    const char* rows;  // the bytes that reach the row (rows_n of them, in a table's piece)
    int rows_n;
    int tabs;          // then tabs forward
    int dx;            // and columns: > 0 forward, < 0 back
    bool backspaces;   // back by backspaces rather than ESC [ n D
    int cost;          // sgr_cost of the bytes sgr_path_bytes writes
};

// The cheapest way from the cursor to (x, y): relative moves only when the
// cursor is known; up, line feeds without a carriage return and tabs (to the
// stops every 8 columns that a terminal starts with) only in a cast.
sgr_path sgr_best_path(const sgr_state& s, int x, int y);

// The most bytes a cursor move takes.
constexpr int sgr_move_room = 64;
// Writes the path's bytes at out (room for sgr_move_room) and puts the
// cursor at (x, y), where it leads; returns how many bytes.
int sgr_path_bytes(char* out, sgr_state& s, const sgr_path& p, int x, int y);
// What sgr_goto appends, written at out instead (room for sgr_move_room).
int sgr_goto_bytes(char* out, sgr_state& s, int x, int y);
