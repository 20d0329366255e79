// What the watcher of a recording (replay/watch.cpp, dweller --watch) needs
// of a real console besides platform.h: real time, the keys typed to it, and
// a place for its state that does not cover the recorded screen. Each real
// backend has these; a test supplies its own (tests/support/fake_view.cpp).
#pragma once

// Real time in milliseconds, from any start.
long long view_clock();

// Waits up to ms milliseconds (0: only looks) for a key typed to the
// console: its code, or -1 if none came in time. The codes are those key_read
// gives (an arrow: key_extended, then its code, which the next call gives at
// once). Nothing is presented: the screen shows what it showed.
int view_key(int ms);

// Presents the screen buffer now, as a backend does before it blocks.
void view_show();

// The watcher's state: title takes the window title's place (the recorded
// program's own title is not shown), and line is shown on the console's row
// below the screen's 25 where it has one, and nowhere else; "" for none.
// Both are plain ASCII.
void view_state(const char* title, const char* line);
