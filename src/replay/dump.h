// The screen buffer as text (dump.cpp).
#pragma once

#include <string>

// The screen as 25 lines of UTF-8 text (code page 437, glyph 0 as a blank),
// each line ending in '\n'.
std::string screen_text();
// The screen's attributes as 25 lines of 80 four-digit lower-case hex numbers,
// each line ending in '\n'.
std::string screen_attrs();
// The same two, appended to out: a record of dweller-replay is built in one
// buffer and written at once.
void screen_append_text(std::string& out);
void screen_append_attrs(std::string& out);
// One row of screen_text() without its line break, for tests.
std::string screen_row(int y);
