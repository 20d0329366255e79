// What terminfo says of the terminal type in TERM, asked before curses starts.
#pragma once

enum term_type_verdict {
    term_type_usable,
    term_type_unknown,       // no terminfo entry for TERM
    term_type_cannot_place,  // no cursor addressing, or a hardcopy terminal
};

term_type_verdict term_type_check();
