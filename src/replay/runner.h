// A run of the program from a key script, on the virtual console: what
// dweller-replay, the tests, the fuzz target, the benchmarks and the watcher
// start. The program runs in the fiber (fiber.h), so the virtual console ends
// a run where its keys end by leaving it there, and the runner returns how.
#pragma once

#include <string>
#include <vector>

#include "virtual.h"

// How a run of the program ended.
enum trun_ending {
    run_exit,     // the program returned, with status
    run_keys,     // a wait for a key found none left (vt_keys)
    run_until,    // a wait or sleep began at the run's end time (vt_until)
    run_stopped,  // a hook of the run stopped it (vt_stop)
};
struct trun_end {
    int ending;
    int status;  // of run_exit
};
// How dweller-replay says it: "exit N", "keys", "until", "stopped".
std::string run_end_text(const trun_end& end);

// The program's own state as at program start: its random generator and
// what is left of a typed line.
void program_reset();

// Starts a run: the virtual console with these keys to come (vt_start), its
// files the disk with an empty overlay (overlay.h), and the program's own
// state as at program start.
void run_start(const std::vector<vt_key>& keys, long long until_ms = 3600000);

// Runs program (main_menu for a whole run) in the run started, to its end.
trun_end run_to_end(int (*program)());

// The same a step at a time, for the watcher: run_begin makes the program's
// fiber, and run_step resumes it until it pauses (a hook of the virtual
// console paused it: true) or the run is over (false; run_result says how).
void run_begin(int (*program)());
bool run_step();
trun_end run_result();
