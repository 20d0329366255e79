// Recordings of the screen in asciicast version 2: a JSON header line, then
// one output event a line, [seconds, "o", data], each carrying only what
// turns the frame shown before into the new one (sgr.h).
#pragma once

#include <string>

#include "cell.h"
#include "sgr.h"

struct cast_writer {
    std::string out;                // lines made and not yet taken, each ending in LF
    bool started;                   // the first frame is out
    tsym shown[screenh][screenw];   // what a player of the file shows now
    int cursor;                     // y * 80 + x, as shown
    bool cursor_visible;
    sgr_state term;
    std::string data;               // the event being made
};

// Starts a recording in c.out with its header line: 80 x 25, the title, TERM
// in env, and idle_time_limit unless idle_limit is null: the text of a JSON
// number (seconds), written as it is. Every call appends its lines to c.out,
// which the caller takes away (writes to its file and clears) as it likes.
void cast_start(cast_writer& c, const std::string& title, const char* idle_limit);

// An event at ms (milliseconds from the start) that shows cells with the
// cursor at cursor (y * 80 + x, clamped to the last cell) if visible. The
// first one clears the screen and draws it whole; a later one that would
// change nothing is not written.
void cast_frame(cast_writer& c, long long ms, const tsym cells[][screenw], int cursor, bool visible);

// Appends s to out as a JSON string: quoted, with control characters and
// bytes that are not UTF-8 escaped (the latter as U+FFFD).
void json_string(std::string& out, const std::string& s);
