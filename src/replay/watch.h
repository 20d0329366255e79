// Watching a recording in place (dweller --watch FILE): the recorded program
// runs again from its keys, on a scripted run, and its screens are shown in
// the real console at the times they had, scaled by a speed. Seeking runs it
// from the start at full speed to the time wanted, drawing nothing on the
// way. Keys, typed to the watcher and never to the recorded program:
//
//   space       pause, go on
//   + -         double, halve the speed (1/4 to 64 times)
//   right left  10 s of the recording forward, back
//   PgDn PgUp   60 s forward, back
//   End Home    the end, the start
//   q Esc       leave
//
// A console with a seek bar of its own (the browser page's) asks for a seek
// to any time (keyqueue.h). The screens are exactly those of dweller-replay
// FILE --trace at the same virtual times. No file is written: the recorded
// program's saves stay in the scripted run's overlay.
#pragma once

#include <string>

constexpr double watch_slowest = 0.25;
constexpr double watch_fastest = 64;

// Reads the script at path through, before the console is touched: a
// result, with what to say in *said (dweller-replay's message for a script
// refused, or its warning for a recording cut short). The console watched
// on is the one the program's calls go to now (input.h).
// With follow, the recording is one another program is still writing: it
// is watched where it has come to, and its keys as they are written, until
// its end line comes.
int watch_open(const char* path, bool follow, std::string* said);

// Watches the script opened at speed (watch_slowest..watch_fastest), from
// the console's open to its close; the exit status.
int watch_run(double speed);

// The same in a console that is open already (the browser page's, whose
// user asked for it while the program ran), which stays open. The keys typed
// to the watcher and not taken when it ends are dropped, so that none reaches
// the program after it. The console's user asking to watch another recording
// leaves it as well (watch_next).
int watch_play(double speed);
// The recording asked for while the last one was watched, or null;
// *follow: it is still being written.
const char* watch_next(bool* follow);
