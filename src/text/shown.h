// Outside text in a message: a file name, a word of the command line, a name
// from the environment. Every message and listing of the programs writes such
// text through shown(), so that none of it reaches a terminal as a control
// code (a name holding ESC ] 0 ; ... BEL would retitle the window).
#pragma once

#include <string>

// text as it is when it is well-formed UTF-8 without a control code (C0,
// DEL, or C1 as U+0080..U+009F), in single quotes when quoted is true;
// otherwise quoted as a shell takes it back, $'...', with each byte of a
// control code or of what is not a well-formed character written \xHH, and
// \ and ' as \\ and \'. (Quoted text with a ' of its own takes that form
// too.) Where the environment's locale is not UTF-8, a character whose
// UTF-8 holds a byte 0x80..0x9F (which an 8-bit terminal takes for a C1
// control code) is escaped as well. The result holds no control code, as a
// UTF-8 terminal or an 8-bit one reads it, and is well-formed UTF-8.
std::string shown(const std::string& text, bool quoted = false);
