// Helpers for tests that run the system on the virtual backend.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "screen.h"
#include "virtual.h"

// Key codes all available from time 0, in order.
std::vector<vt_key> keys_at0(std::initializer_list<int> codes);
// The same, and the bytes of text as key codes after them.
std::vector<vt_key> keys_typed(std::vector<vt_key> keys, const std::string& text);

// Runs the main menu (the whole program) from a fresh start on keys; returns
// "exit N", "keys" or "until", as dweller-replay reports it.
std::string run_program(const std::vector<vt_key>& keys, long long until_ms = 3600000);

// Runs f (main_menu, game_run, pages) from a fresh start on keys, with the
// same result as run_program.
std::string run_with(const std::vector<vt_key>& keys, int (*f)(), long long until_ms = 3600000);
// The length of every sleep of the last run, in order.
const std::vector<int>& vt_sleeps();

// Row y of the screen as UTF-8 text, with trailing blanks removed.
std::string row(int y);
// The screen's last rows as one text: each row without its trailing blanks,
// joined by one blank (a message broken between words reads whole).
std::string bottom_words(int rows);
// The glyph and attribute of one screen cell.
inline int glyph_at(int x, int y) { return screen.cells[y][x].sym; }
inline int attr_at(int x, int y) { return screen.cells[y][x].attr; }
