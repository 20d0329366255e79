// A run of the program from a key script, on the virtual console: what
// dweller-replay, the tests, the fuzz target and the benchmarks start.
#pragma once

#include <string>
#include <vector>

#include "virtual.h"

// The program's own state as at program start: its random generator and
// what is left of a typed line.
void run_state_reset();

// Starts a run: the virtual console with these keys to come (vt_start), and
// the program's own state as at program start (run_state_reset).
void run_start(const std::vector<vt_key>& keys, long long until_ms = 3600000);

// Runs program (main_menu for a whole run) in the run started, to its end:
// "exit N" when it returned N, or how the virtual console ended the run,
// "keys" or "until" (vt_end).
std::string run_to_end(int (*program)());
