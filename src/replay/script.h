// Key scripts of dweller-replay: lines "MS CODE" (virtual time in ms, key
// code 0..255), times never decreasing; blank lines and lines starting with
// '#' are skipped. The parser works on text in memory, so the tool and the
// fuzz target read scripts the same way.
#pragma once

#include <string>
#include <vector>

#include "virtual.h"

// Why a script was refused, and on which line (counted from 1).
struct tscript_error {
    int line;
    const char* why;
};

// Reads the script text into keys; false, with *error filled in, for the
// first line that is not a key, a comment or blank.
bool parse_script(const std::string& text, std::vector<vt_key>* keys, tscript_error* error);

// Reads a decimal number of at most 18 digits that fills the whole of text;
// false if it does not.
bool whole_number(const std::string& text, long long* value);
