// Key decoding of the terminal backend: what the terminal sends, turned into
// the console's key codes (arrows as 224 then 72, 80, 75, 77, and so on).
#pragma once

// The console codes of a curses key code (KEY_UP, ...); returns how many were
// stored in out (0 for a key the program does not know).
int term_key_codes(int curses_key, int out[2]);

// Decodes the next key waiting in curses' input without blocking: -1 if none
// is waiting, else the number of console codes stored in out (0 when the key
// has none). Unknown escape sequences are swallowed whole.
int term_decode(int out[2]);
