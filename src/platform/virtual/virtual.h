// The virtual backend: a console with no terminal behind it, driven by a key
// script and a virtual clock. Nothing sleeps for real: the clock advances by
// each sleep's length and, in a wait for a key, jumps to the next scripted
// key. The tests, dweller-replay and the watcher run the program on it
// (src/replay/runner.h starts such a run, in the fiber of fiber.h).
#pragma once

#include <deque>
#include <vector>

#include "backend.h"

// One scripted key code and the virtual time from which it is available.
struct vt_key {
    long long ms;
    int code;
};

// The backend's table (backend.h).
extern const tbackend virtual_backend;

// Starts a new run of the backend: the screen as at program start, the clock
// at 0, and these keys to come. A sleep, or a wait for a key that has to let
// time pass, that starts at a clock at or past until_ms ends the run
// (vt_until); a wait for a key with no key left ends it too (vt_keys), also
// one for a typed name or number.
void vt_start(const std::vector<vt_key>& keys, long long until_ms = 3600000);

// How a run ended, once the backend ended it: its wait paused the program's
// fiber for good (fiber.h), so a run ends without unwinding the program.
enum vt_ending {
    vt_going,    // not ended by the backend
    vt_keys,     // a wait for a key found none left
    vt_until,    // a wait or sleep began at or past until
    vt_stopped,  // a hook ended it (vt_stop)
};
int vt_ended();
// Ends the run here and now, from within a hook of the backend (a script
// that turns out to be broken).
void vt_stop();

// The virtual clock in milliseconds.
long long vt_clock();
// Key codes of the script not yet taken (of those given or added so far).
int vt_keys_left();
// From now on appends the length of every sleep to *log (tests); nullptr,
// the default, keeps none. vt_start sets it back to nullptr.
void vt_log_sleeps(std::vector<int>* log);

// Called at every sleep, before the clock advances (dweller-replay's trace).
using vt_sleep_hook = void (*)(long long clock, int ms);
void vt_on_sleep(vt_sleep_hook hook);

// Called wherever a real backend presents the screen: at every sleep (before
// the clock advances), at a key poll that finds no code, and at a key wait
// that has to wait for its code (dweller-replay's cast, the watcher).
using vt_present_hook = void (*)(long long clock);
void vt_on_present(vt_present_hook hook);

// Called just before the script's code number index (from 0) is taken, for
// tests that change what the program will find between two keys.
using vt_key_hook = void (*)(int index);
void vt_on_key(vt_key_hook hook);

// Called when the program looks for a key and the script has none left:
// waiting is true in a wait for a key, false in a poll (the game loop's key
// test). The hook may add keys with vt_add_key, for a run generated as it
// goes or a script read as it is needed (dweller-replay); keys it adds are
// taken as if they had been in the script, and a key taken is not kept.
using vt_keys_out_hook = void (*)(bool waiting);
void vt_on_keys_out(vt_keys_out_hook hook);
void vt_add_key(vt_key key);

// What a run is at a moment, for the watcher's copies of a whole run: the
// keys read ahead, how many were taken, the clock and the end.
struct vt_state {
    std::deque<vt_key> keys;
    int taken;
    long long clock;
    long long until;
};
void vt_save(vt_state& state);
void vt_load(const vt_state& state);
