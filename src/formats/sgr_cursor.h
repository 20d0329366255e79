// Inside the SGR writer: the cursor as the terminal moves it, and the ways
// of moving it to a cell with what each costs, so that a writer can compare
// many of them without making their bytes.
#pragma once

#include <string>

#include "sgr.h"

// Writes cell c at the cursor, which moves on (or becomes unknown after the
// last column, where terminals leave a wrap pending).
void sgr_put_cell(std::string& out, sgr_state& s, const tsym& c);

// What bytes cost where they go: in a cast's JSON strings an escape
// character takes six bytes and the other control characters made here two.
int sgr_cost(const sgr_state& s, const std::string& bytes);

// A way from the cursor to a cell: an absolute move, or a relative one made
// of a carriage return, rows down (line feeds or ESC [ n B) or up
// (ESC [ n A), tabs forward and then columns forward or back.
struct sgr_path {
    bool absolute;
    bool cr;
    int down;
    bool feeds;
    int up;
    int tabs;
    int dx;  // > 0 forward, < 0 back
    int cost;  // bytes, weighed as sgr_cost does
};

// The cheapest way from the cursor to (x, y): relative moves only when the
// cursor is known; up and tabs (to the stops every 8 columns that a terminal
// starts with) only in a cast.
sgr_path sgr_best_path(const sgr_state& s, int x, int y);
// Appends the path's bytes and puts the cursor at (x, y), where it leads.
void sgr_follow(std::string& out, sgr_state& s, const sgr_path& p, int x, int y);
