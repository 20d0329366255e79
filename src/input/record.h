// Recording the key codes of a run (dweller --record) as a dweller-replay
// script. The real backends report their sleeps, their waits for a key, the
// answers of their key polls and each code the program takes; the recorder
// keeps the clock that the replay will keep and writes each code with it.
#pragma once

#include <cstdio>

// --- the program's side (main, for --record, before con_open) -----------------

// Records every key code the program takes from now on into a new file at
// path (named as the command line names it), as a dweller-replay script that
// reproduces the run; its first line is a comment with what (the program and
// its version) and the date. A result: result_ok, result_exists (the file is
// left alone), or the system's error.
int key_record(const char* path, const char* what);
// Ends the recording: its last line, record_end_line, says that it is whole
// (unless a write failed before: nothing is written after the first failure),
// and the file is closed. main calls it at the end, the terminal backend when
// a quit signal ends the program.
void record_stop();
// Records again from now on, for a program that starts afresh in the same
// process (the browser page's, after its user watched a recording): stops
// the recording made by key_record, which is then whole, and makes a new one
// at the same path in place of it, with a new date. A result (result_ok also
// when nothing was recorded).
int record_again();
// result_ok, or why the recording is not whole: the result of the first
// write that failed, such as a full disk, or result_deleted when its file was
// deleted meanwhile (main, after record_stop).
int key_record_error();

// The last line of a whole recording; a recording without it was cut short
// (dweller-replay warns).
constexpr char record_end_line[] = "# end";
// The start of a recording's first line, "# dweller VERSION, recorded DATE".
constexpr char record_header_start[] = "# dweller ";

// --- the backends' side -------------------------------------------------------

// Starts recording into file (which the recorder then owns, unbuffered: each
// line is written at once, whole or not at all): writes the header comment
// line, "# " and then header. Clears the clock. Stopping (record_stop) keeps
// the clock rule working.
void record_start(std::FILE* file, const char* header);

// A sleep of ms milliseconds (every backend's sys_sleep).
void record_slept(int ms);
// Real time spent blocked in a wait for a key code, in nanoseconds (the
// backends' key_read, around the wait itself only).
void record_waited(long long ns);
// A key poll found a code waiting (found) or none; returns the answer to give
// the program (the backends' key_waiting).
bool record_poll(bool found);
// The program took code (the backends' key_read); writes its line at once.
void record_taken(int code);

// The replay's clock as the recorder keeps it, in milliseconds (tests).
long long record_clock();
