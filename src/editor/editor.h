// The page editor and its help page.
#pragma once

#include "console.h"

// --- what the editor writes ---------------------------------------------------

// Its menu's lines.
inline constexpr tlabel editor_menu_lines[] = {
    {4, 4, "1 - Open File"},
    {4, 5, "Esc - Exit"},
    {4, 6, "h - help"},
};
// The file name prompt, and the line above it once a name was too long.
inline constexpr tlabel editor_prompt = {4, 4, "Input File Name (e - return to menu)"};
inline constexpr tlabel editor_name_too_long = {4, 5, "File name too long (at most 31 characters)"};
// The help page's lines, written over whatever the screen shows; the last
// one asks for the key that ends it.
inline constexpr tlabel editor_help_lines[] = {
    {4, 4, "UP, DOWN, LEFT, RIGHT - move cursor"},
    {4, 5, "c - copy current cell to cursor"},
    {4, 6, "v - paste cursor to current position"},
    {4, 7, "s - input new cursor symbol code (See ASCII table in internet)"},
    {4, 8, "a - set new number of color attribute (16*BACKGROUND)+FOREGROUND"},
    {4, 9, "h - show this help page"},
    {4, 10, "Esc - exit and save current file"},
    {4, 12, "press any key to return "},
};
// The window title while a page is edited: the cursor's place, and the
// attribute and glyph it carries (printf: x, y, attribute, glyph).
inline constexpr char editor_title[] = "X:%d Y:%d attr:%d s:%c ";
// The messages written over the page, ending on its last row, broken
// between words (printf: the file name, then what became of it).
inline constexpr char editor_save_failed[] =
    "Cannot save %s: %s. Esc - leave without saving, any other key - back to editing";
inline constexpr char editor_not_a_page[] =
    "%s is not a page file; saving replaces what it holds. y - save over it, "
    "Esc - leave without saving, any other key - back to editing";
inline constexpr char editor_torn[] =
    "A save of %s was cut off midway: the file holds part of the old page and part of the new. "
    "o - put the old page back, n - put the new page in, any other key - leave it as it is";
inline constexpr char editor_cut_off[] = "A save of %s was cut off midway: %s. Any key - go on";
inline constexpr char editor_cut_off_old_lost[] = "its old page could not be put back";
inline constexpr char editor_cut_off_new_lost[] = "its new page could not be put in";
inline constexpr char editor_journal_ignored[] =
    "A journal of a save of %s is ignored and left as it is: it is not yours, or not made for the file as it "
    "is (dweller-page info tells why). Any key - go on";

// --- the editor ---------------------------------------------------------------

// Edits one page file chosen by name; returns 0 to the main menu.
int pages();
// Shows the editor's help page over the screen and waits for two keys.
int show_help();
