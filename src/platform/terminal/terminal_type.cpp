// The terminal type's capabilities, looked up without starting curses. Apart
// from terminal.cpp because <term.h> defines a macro for every capability
// name (key_up, lines, ...), which would clash with the names of ours.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "terminal_type.h"

term_type_verdict term_type_check()
{
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)  // 1: found, but a hardcopy type
        return error == 1 ? term_type_cannot_place : term_type_unknown;
    char* cup = tigetstr(const_cast<char*>("cup"));
    bool placeable = cup != nullptr && cup != reinterpret_cast<char*>(-1) &&
                     tigetflag(const_cast<char*>("hc")) <= 0;
    del_curterm(cur_term);
    return placeable ? term_type_usable : term_type_cannot_place;
}
