// Key scripts of dweller-replay: lines "MS CODE" (virtual time in ms, key
// code 0..255), times never decreasing; blank lines and lines starting with
// '#' are skipped. A script is read as text in memory (parse_script: the fuzz
// target and the tests) or a line at a time from a file or a pipe, in
// constant memory whatever its length (tscript_reader: the tool).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "virtual.h"

// Why a script was refused, and on which line (counted from 1; 0 when it
// could not be read at all: why is then the system's reason).
struct tscript_error {
    int line;
    const char* why;
};

// Reads the script text into keys: result_ok, or result_bad with *error
// filled in for the first line that is not a key, a comment or blank.
int parse_script(const std::string& text, std::vector<vt_key>* keys, tscript_error* error);

// Reads a decimal number of at most 18 digits that fills the whole of text;
// false if it does not.
bool whole_number(const std::string& text, long long* value);

// A script read a line at a time.
struct tscript_reader {
    std::FILE* file;
    int line;            // lines read so far
    long long last;      // the time of the last key
    bool recording;      // the first line is a recording's header (record.h)
    bool whole;          // the last line read so far is a recording's end line
    bool cut;            // a recording's last line had no line break: not taken
    bool growing;        // the file is still being written: a last line without
                         // its line break is left to be read again once whole
};

// Starts reading file (which stays the caller's) from where it stands; with
// growing, a file that another program is still writing (script_next leaves
// a line that is not whole yet where it is, and may be called again once the
// file has grown).
void script_open(tscript_reader& r, std::FILE* file, bool growing = false);
// The next key: result_ok with *key; result_end at the end of the script;
// result_bad with *error for a line that is not a key, a comment or blank (a
// line of over 4 KB that is no comment is none of them either), or the
// system's error when the file cannot be read (*error too). A recording's
// last line without its line break was cut inside a line: it is not taken as
// a key (r.cut).
int script_next(tscript_reader& r, vt_key* key, tscript_error* error);
// At the end of a script: is it a recording that was cut short (its end line
// missing: a full disk, a crash), whose replay may not be the run's?
bool script_cut_short(const tscript_reader& r);

// Reads the whole of file (a regular one) through, in constant memory, and
// goes back to its start: result_ok when every line is a key, a comment or
// blank, with *cut set when it is a recording cut short and the time of its
// last key in *last_ms; else the result of script_next with *error.
int script_check(std::FILE* file, tscript_error* error, bool* cut, long long* last_ms = nullptr);
// The message for error in the script at path, as the programs say it:
// "cannot read PATH: why" or "PATH: line N: why" (path shown safely).
std::string script_error_text(const char* path, const tscript_error& error);
// The warning for a recording at path that was cut short.
std::string script_cut_text(const char* path);
