// What the watcher's files share (watch.cpp, watch_runs.cpp,
// watch_follow.cpp): its constants, the state of one watching, and the calls
// one file makes of another. Private to src/replay.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "copy.h"
#include "input.h"
#include "screen.h"
#include "script.h"

namespace watcher {

constexpr long long no_end = 1ll << 60;
constexpr int line_ms = 2500;     // how long the state line stays after a change
constexpr int mark_cap = 128;     // copies kept; when there are more, every other goes
constexpr long long first_spacing = 30000;  // virtual ms between copies, doubled as they thin
constexpr int slice_ms = 4;       // a run forward looks at the keys this often
constexpr int scout_ms = 6;       // the frontier's turn, when the next frame is further off
// Following a recording that is still written: how far behind the newest
// key (and real time since it came) a frame waits, so that a key written
// meanwhile is read before the frames after it are shown; and how often the
// file is looked at.
constexpr long long follow_lag = 250;
constexpr int follow_look_ms = 50;

// Given by watch_key in place of a key when the console's own seek bar (the
// browser page's) asks for a seek, to watch.seek_asked ms; and when its
// user asks to watch another recording (watch.next).
constexpr int key_seek = 256;
constexpr int key_other = 257;

// What the watcher does: plays the frames as they are due, paused, or shows
// the recording's end.
enum tmode { mode_playing, mode_paused, mode_end };

// Why the run in the fiber paused.
enum tpause {
    pause_frame,  // at a frame to show
    pause_mark,   // where a copy is due
    pause_slice,  // a run forward has had its time: the watcher looks at the keys
    pause_ahead,  // at a frame later than what a followed recording is known to hold
    pause_edge,   // a followed recording has no more keys yet: it waits for them
    pause_late,   // a key came for a time the run has passed: it runs again from before it
};

// A copy of the whole run at a moment, with where the script stood.
struct tmark {
    long long clock;
    trun_copy run;
    long offset;
    tscript_reader reader;
    long long dry;
};

struct twatch {
    const tbackend* console;  // the real one: the watcher's keys, time and screen
    const tfiles* files;      // the program's own, given back at the end
    const char* path;
    std::FILE* file;
    tscript_reader reader;    // of the run in the fiber
    long long dry;            // its clock when its reader last found no more keys, or -1
    // The recording's length: the end of a run that came to it; until one
    // has, the time of the last key, which the end is no earlier than.
    long long total;
    bool total_known;
    double speed;
    int mode;
    bool quit;
    long long shown;          // the virtual time on the screen
    long long origin_virtual, origin_real;  // the pace: that virtual time at that real time
    long long line_until;     // the real time until which the state line shows
    std::string title_shown, line_shown;
    // The run in the fiber, and how it paused.
    int pause;
    long long frame;          // the clock at which it paused
    long long target;         // a seek under way: the time it lands on, or -1
    screen_state landing;     // during a seek, the last frame at or before target
    long long slice_end;      // the real time at which a run forward pauses
    int presents;             // since the real clock was last looked at
    bool over;                // the run has come to its end
    // The copies, by clock, and the frontier.
    bool copying;
    std::vector<tmark> marks;
    long long spacing;
    bool scouting;            // the run in the fiber is the frontier
    bool frontier_made, frontier_done;
    tmark frontier;
    long long seek_asked;
    std::string next;         // another recording asked for meanwhile (key_other)
    bool next_follows;        // and it is still being written
    // Following a recording still written: its newest key and when it was
    // read, what has become of the file, and what the watcher says of it.
    bool follow;
    long long edge_stamp, edge_seen;
    long long late;           // the time of a key that came late, or -1
    long long looked;         // when the file was last looked at
    uintmax_t size;
    std::string says;         // "the recording ended" and the like, for the state line
};
extern twatch watch;

// --- watch.cpp -----------------------------------------------------------------------

// The console's clock, in ms.
long long now();

// --- watch_runs.cpp: the runs in the fiber, their copies, the frontier -------------------

// A run from the start of the recording, in the fiber, not yet resumed.
void fresh_run();
// Resumes the run in the fiber until it pauses for something the watcher
// must see to (a frame, a slice's end, the edge of a followed recording),
// taking the copies due on its way; false when it came to its end instead.
bool step();
// A copy of the run where one is due, beyond the last.
void take_mark();
// The last copy at or before target, or null.
const tmark* mark_before(long long target);
// Puts a copy back: the run in the fiber is the one copied.
void put_back(const tmark& mark);
// Drops the copies from ms on, and a frontier past it (a key came late).
void forget_after(long long ms);
// The frontier's turn: a few milliseconds of its run, in the background.
void scout();

// --- watch_follow.cpp: a recording still being written ----------------------------------

// The virtual time up to which a followed recording is known; no end otherwise.
long long edge();
// Looks at the recording's file now and then (says it replaced or cut
// short); true when it has grown.
bool look_at_file();
// Anchors the edge of a followed recording at the file's last write.
void anchor_edge();

}  // namespace watcher
