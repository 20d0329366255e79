// What a backend gives the program: one table of functions, filled by each
// backend (terminal/, win32/, web/, virtual/), and nothing else. The system
// never sees it: it calls platform.h, whose keys, time and files the input
// layer (src/input) answers through the table of the console it was given
// (input_use). A backend knows nothing of recording, replaying or watching.
//
// The screen buffer (screen.h) is the same for every backend: the system
// writes it at once, and a backend presents it when asked.
#pragma once

struct screen_state;

struct tbackend {
    // --- start and end ---------------------------------------------------------

    // Takes the console and starts with a blank screen. main, first. 0, or
    // the exit status once the backend has said why on standard error.
    int (*open)();
    // Gives the console back as it was found. main, last; a backend also
    // runs it at exit and on a signal or crash that ends the program.
    void (*close)();

    // --- the screen ------------------------------------------------------------

    // Sends what changed in the screen buffer since the last present, in one
    // go. The input layer, whenever the program is about to block or finds no
    // key (platform.h says when); the watcher for each frame it shows.
    void (*present)();

    // --- keys --------------------------------------------------------------------

    // Is a key code there to take? Decodes what input has come, never
    // blocking. waiting: asked by a wait for a key, not by a poll. The input
    // layer's key_waiting and key_read, and the watcher.
    bool (*key_there)(bool waiting);
    // Takes the code key_there found.
    int (*key_take)();
    // Blocks until more input may be there, the backend has something else to
    // see to (a signal, a resize), or ms have passed (-1: no limit). Returns
    // how long it blocked for input alone, in ns (the recorder's clock): not
    // the time spent on a signal, a suspension or a terminal too small. Called
    // after present, when key_there found nothing.
    long long (*wait)(int ms);

    // --- time --------------------------------------------------------------------

    // Blocks for ms milliseconds, taking input as it comes. The input layer's
    // sys_sleep, after presenting.
    void (*sleep)(int ms);
    // Milliseconds from any start: the watcher's pace.
    long long (*clock)();

    // --- files -------------------------------------------------------------------

    // Where the program reads a data file of its own (sys_data_file of
    // platform.h): the installed copy of name, from the executable's place or
    // built in.
    const char* (*data_file)(const char* name, char* out, int cap);
    // Called once a file is replaced: a console whose files also live
    // elsewhere (the browser's storage) makes the change last there. 0 or a
    // result (result.h). Null where a file on the disk is where it lasts.
    int (*stored)();
    // Called between the reads of a long load and in a wait for a file's
    // lock: acts on a quit signal that arrived meanwhile, as a key wait does.
    // Null for a backend whose signals need nothing of it.
    void (*signals)();

    // --- the watcher (src/replay/watch.cpp) --------------------------------------

    // Shows the watcher's state instead of the program's title: a console
    // shows the texts (plain ASCII: title, and line for a row below the
    // screen where it has one), or the numbers in controls of its own (the
    // browser page's times, seek bar, speed and play button). title "" once
    // the watching is over. Null: the console shows none of it.
    void (*watching)(const char* title, const char* line, long long shown, long long total, double speed,
                     bool paused, bool at_end);
    // The path of a recording the console's user asked to watch while the
    // program ran (the browser page's Watch control), or null; *follow: it
    // is still being written, and is watched as it grows (--follow). Null
    // for a console without such a control.
    const char* (*watch_asked)(bool* follow);
};

// The backend of the console this program runs in (the terminal's, the
// Windows console's, the browser's): each real backend defines it, and an
// executable links one of them. main hands it to the input layer.
extern const tbackend console_backend;

// The running console's signals (its table's signals), for the file calls
// that can wait long (a long read, a lock): set by the input layer, null
// when nothing needs doing.
extern void (*backend_take_signals)();

// The installed copy of the data file name, found from the executable's own
// place as this system finds it (datafile_posix.cpp, datafile_win32.cpp), in
// out (cap bytes) when it exists; else name. The data_file of the terminal,
// Windows and virtual backends.
const char* system_data_file(const char* name, char* out, int cap);

// Finishes what must be whole when a signal ends the program (the recorder's
// last line): set by the input layer while there is such a thing, and run by
// a backend that ends the program from a signal, once its console is back.
extern void (*backend_on_quit)();

// What a listener is told of a screen (src/app/speech.h says how).
struct tspoken {
    const char* words;  // UTF-8: what changed since the last ask, "" if nothing did
    bool editing;       // a page is being edited, which leaving the run would lose
    bool held;          // a change is held back, to be said when asked again a second later
};
// The screen in words, asked of the screen as presented: set by main, for a
// console that says it to a listener at its own pace (the browser page's
// live region). by_ear: the listener plays the game by ear (after each step
// where the dweller is and what is near), else hears only its gold. Null
// until then.
extern tspoken (*backend_speech)(const screen_state& shown, bool by_ear);
// The whole screen in words, when the listener asks (a key of the page's
// own): UTF-8. Set by main with backend_speech; null until then.
extern const char* (*backend_describe)(const screen_state& shown);
