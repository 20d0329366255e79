// A scripted run: a console with no terminal behind it, driven by a key
// script and a virtual clock. The virtual backend (virtual_backend.cpp) gives
// the program exactly this: tests and dweller-replay link it. A real backend
// gives the program's keys, sleeps and files to it instead of its own while
// a recording is watched in the real console (watch.h), vt_running.
#pragma once

#include <string>
#include <vector>

// One scripted key code and the virtual time from which it is available.
struct vt_key {
    long long ms;
    int code;
};

// How a virtual run ended. The backend throws it from within a key wait or a
// sleep (platform.h: input never ends while the program runs), and it
// unwinds the system to the runner that started the run (run.h).
struct vt_end {
    std::string reason;  // "keys" or "until"
};

// Starts a new run of the backend: the screen, the clock and the files as at
// program start, with these keys to come (run_start also starts the
// program's own state again). A sleep, or a key wait
// that finds no code waiting, that starts at a clock at or past until_ms ends
// the run ("until"); a key wait with no key left ends it too ("keys"), also
// one for a typed name or number.
void vt_start(const std::vector<vt_key>& keys, long long until_ms = 3600000);

// The program's calls as a scripted run answers them: key_waiting, key_read
// and sys_sleep of platform.h (the files are below).
bool vt_key_waiting();
int vt_key_read();
void vt_sleep(int ms);

// Does a scripted run have the program's keys, clock and files? Turned on
// and off by the watcher of a recording; a real backend asks it at each of
// those calls.
void vt_run(bool on);
bool vt_running();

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
// that has to wait for its code (dweller-replay's cast).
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

// Files (virtual_files.cpp). Reads always come from the disk. With keep on,
// saves go to an overlay in memory instead, which later looks and loads of
// the same name in the run see, and the disk is never written (a replay's
// way, unless it is asked to write the files); off, the default, saves are
// written to the disk as in the program.
void vt_keep_saves(bool keep);
// Forgets the overlay's files (vt_start calls it: a run starts from the disk).
void vt_files_reset();
// The file calls of platform.h as a scripted run answers them.
int vt_file_kind(const char* path);
int vt_open_file(const char* path);
int vt_read_file(int file, char* bytes, int cap);
void vt_close_file(int file);
int vt_replace_file(const char* path, const char* data, int n);
int vt_recover_file(const char* path);
// The bytes a kept save left in the overlay under path, or null.
const std::string* vt_saved(const char* path);
