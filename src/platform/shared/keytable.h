// What every backend's key table shares: a key's codes, and the code of a
// typed character.
#pragma once

#include "keys.h"

// The prefix of a key that gives one code alone (Enter, Escape, ...).
constexpr int key_single = -1;
// The codes of a key, its prefix (or key_single) and its code, into out;
// returns how many, 1 or 2.
int key_codes(int prefix, int code, int out[2]);
// The code of a typed character u: its code page 437 glyph, unless that is a
// control code (0..31, 127), which a character must never act as (a typed
// arrow glyph is no Escape); -1 then, and for a character without a glyph.
int key_typed(char32_t u);
