// The editor's help page, written over whatever the screen shows.
#include "console.h"
#include "editor.h"

namespace {

struct thelp_line {
    int row;
    const char* text;
};

// Rows count from 0, and row 11 is left out so that an empty row sets the closing line apart.
const thelp_line help_lines[] = {
    {4, "UP, DOWN, LEFT, RIGHT - move cursor"},
    {5, "c - copy current cell to cursor"},
    {6, "v - paste cursor to current position"},
    {7, "s - input new cursor symbol code (See ASCII table in internet)"},
    {8, "a - set new number of color attribute (16*BACKGROUND)+FOREGROUND"},
    {9, "h - show this help page"},
    {10, "Esc - exit and save current file"},
    {12, "press any key to return "},
};

}  // namespace

int show_help()
{
    // Nothing is cleared first; the editing loop draws its whole page again once this returns.
    for (const thelp_line& line : help_lines)
        PutsXY(4, line.row, line.text, 7);
    key_read();
    con_pause();
    return 0;
}
