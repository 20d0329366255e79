// Recording the key codes of a run (dweller --record) as a dweller-replay
// script. The real backends report their sleeps, their waits for a key, the
// answers of their key polls and each code the program takes; the recorder
// keeps the clock that the replay will keep and writes each code with it.
#pragma once

#include <cstdio>

// --- the program's side (main, for --record, before con_open) -----------------

// The result of key_record when a file is there already.
constexpr int record_exists = -1;
// Records every key code the program takes from now on into a new file at
// path (named as the command line names it), as a dweller-replay script that
// reproduces the run; its first line is a comment with what (the program and
// its version) and the date. Returns 0, record_exists (the file is left
// alone), or an error code for sys_error_text.
int key_record(const char* path, const char* what);
// 0, or the error code (for sys_error_text) of the first write to the
// recording that failed, such as a full disk (main, at the end).
int key_record_error();

// --- the backends' side -------------------------------------------------------

// Starts recording into file (which the recorder then owns): writes the
// header comment line, "# " and then header. Clears the clock.
void record_start(std::FILE* file, const char* header);
// Stops recording and closes the file; the clock rule keeps working.
void record_stop();

// A sleep of ms milliseconds (every backend's sys_sleep).
void record_slept(int ms);
// Real time spent blocked in a wait for a key code, in nanoseconds (the
// backends' key_read, around the wait itself only).
void record_waited(long long ns);
// A key poll found a code waiting (found) or none; returns the answer to give
// the program (the backends' key_waiting).
bool record_poll(bool found);
// The program took code (the backends' key_read); writes it, flushed.
void record_taken(int code);

// The replay's clock as the recorder keeps it, in milliseconds (tests).
long long record_clock();
