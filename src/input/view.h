// What the watcher of a recording (replay/watch.cpp, dweller --watch) needs
// of a real console besides platform.h: real time, the keys typed to it, and
// a place for its state that does not cover the recorded screen. Each real
// backend has these.
#pragma once

#include <string>

// Real time in milliseconds, from any start.
long long view_clock();

// Waits up to ms milliseconds (0: only looks) for a key typed to the
// console: its code, or -1 if none came in time. The codes are those key_read
// gives (an arrow: key_extended, then its code, which the next call gives at
// once), and view_seek from a console with a seek bar. Nothing is presented:
// the screen shows what it showed.
int view_key(int ms);

// Given by view_key in place of a key when a console's own seek bar (the
// browser page's) asks for a seek, to view_seek_time() ms of the recording.
// No key has this code.
constexpr int view_seek = 256;
long long view_seek_time();

// Presents the screen buffer now, as a backend does before it blocks.
void view_show();

// The watcher's state, as text and as the numbers behind it.
struct view_watching {
    const char* title;  // takes the window title's place (the recorded
                        // program's own title is not shown); "" once the
                        // watching is over
    const char* line;   // for the console's row below the screen's 25 where
                        // it has one, and nowhere else; "" for none
    long long shown;    // ms of the recording on the screen
    long long total;    // ms that the recording lasts
    double speed;
    bool paused;
    bool at_end;        // the recording is over; its last screen stays
};
// Shows the watcher's state: a console shows the texts (plain ASCII), or the
// numbers in controls of its own (the browser page's times, seek bar, speed
// and play button).
void view_state(const view_watching& state);

// Thrown from a console's wait for a key or sleep when its user asks to
// watch a recording while the program runs (the browser page's Watch
// control; no other console has one): that run of the program is over. main
// watches the recording at path in place and then starts the program afresh.
struct view_watch {
    std::string path;
};
