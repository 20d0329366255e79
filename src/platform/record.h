// Recording the key codes of a run (dweller --record) as a dweller-replay
// script. The real backends report their sleeps, their waits for a key, the
// answers of their key polls and each code the program takes; the recorder
// keeps the clock that the replay will keep and writes each code with it.
#pragma once

#include <cstdio>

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
