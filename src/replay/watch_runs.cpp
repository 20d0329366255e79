// The watcher's runs: the recorded program in the fiber, paused by its
// present hook at each frame (or, running forward to a seek or as the
// frontier, where a copy is due and when its slice is over), the copies of
// the whole run laid down as runs go, and the frontier that runs ahead in
// the background between the frames.
#include <cstdio>

#include "fiber.h"
#include "menu.h"
#include "overlay.h"
#include "runner.h"
#include "watching.h"

namespace watcher {


// The keys-out hook of every run: the next key of the recording. At the end
// of what a followed recording holds so far, a wait for a key waits (the run
// pauses) until more is written; a key for a time the run has already
// passed (its reader had found no more keys at a later time) is not taken,
// and the run runs again from before it.
static void read_key(bool waiting)
{
    for (;;) {
        vt_key key;
        tscript_error error;
        if (script_next(watch.reader, &key, &error) == result_ok) {
            if (watch.follow && key.ms < watch.dry) {
                watch.late = key.ms;
                watch.pause = pause_late;
                fiber_pause();
                return;  // never resumed: the run goes again from a copy before the key
            }
            vt_add_key(key);
            watch.dry = -1;
            return;
        }
        if (watch.dry < vt_clock())
            watch.dry = vt_clock();
        if (watch.follow && watch.reader.whole) {
            watch.follow = false;
            watch.says = "the recording is over";
        }
        if (!watch.follow || !waiting)
            return;
        watch.pause = pause_edge;
        watch.frame = vt_clock();
        fiber_pause();
    }
}

static long long next_mark()
{
    return watch.marks.empty() ? watch.spacing : watch.marks.back().clock + watch.spacing;
}

// Pauses the run at every frame, or, in a run forward, where a copy is due
// and when it has had its time; false to let it go on.
static bool should_pause(long long clock, bool forward)
{
    if (watch.follow && clock > edge()) {
        watch.pause = pause_ahead;
        return true;
    }
    if (!forward) {
        watch.pause = pause_frame;
        return true;
    }
    if (watch.copying && clock >= next_mark()) {
        watch.pause = pause_mark;
        return true;
    }
    if (++watch.presents % 64 == 0 && now() >= watch.slice_end) {
        watch.pause = pause_slice;
        return true;
    }
    return false;
}

// The present hook of a watched run, in the program's fiber. The frontier
// and a seek go on without showing anything (a seek keeps the last frame at
// or before its time, to land on); any other frame pauses the run for the
// watcher to show it.
static void present(long long clock)
{
    const bool seeking = !watch.scouting && watch.target >= 0 && clock <= watch.target;
    if (seeking && watch.landing.version != screen.version)
        watch.landing = screen;  // only a changed screen is copied: its version only grows
    if (should_pause(clock, watch.scouting || seeking)) {
        watch.frame = clock;
        fiber_pause();
    }
}

// A run from the start of the recording, in the fiber, not yet resumed.
void fresh_run()
{
    std::rewind(watch.file);
    script_open(watch.reader, watch.file, watch.follow);
    run_start({}, no_end);
    vt_keep_saves(true);  // a recording from anyone never writes a file
    vt_on_keys_out(read_key);
    vt_on_present(present);
    run_begin(main_menu);
    watch.over = false;
    watch.dry = -1;
}

static void mark_run(tmark& mark, const tmark* like)
{
    mark.clock = vt_clock();
    run_copy(mark.run, like ? &like->run : nullptr);
    mark.offset = std::ftell(watch.file);
    mark.reader = watch.reader;
    mark.dry = watch.dry;
}

void put_back(const tmark& mark)
{
    run_restore(mark.run);
    std::fseek(watch.file, mark.offset, SEEK_SET);
    watch.reader = mark.reader;
    watch.dry = mark.dry;
    watch.over = false;
}

// A copy of the run where one is due, beyond the last; every other goes once
// there are too many, the rest farther apart.
void take_mark()
{
    if (!watch.copying || vt_clock() < next_mark())
        return;
    watch.marks.emplace_back();
    mark_run(watch.marks.back(), watch.marks.size() > 1 ? &watch.marks[watch.marks.size() - 2] : nullptr);
    if (static_cast<int>(watch.marks.size()) <= mark_cap)
        return;
    std::vector<tmark> kept;
    for (size_t i = 1; i < watch.marks.size(); i += 2)
        kept.push_back(std::move(watch.marks[i]));
    watch.marks = std::move(kept);
    watch.spacing *= 2;
}

// The run has come to its end: the recording's length is known.
static void run_ended()
{
    watch.over = true;
    watch.total = vt_clock();
    watch.total_known = true;
    if (watch.follow && !watch.scouting) {
        watch.follow = false;
        watch.says = "the recording is over";
    }
}

// Resumes the run in the fiber until it pauses for something the watcher
// must see to (a frame, a slice's end), taking the copies due on its way;
// false when it came to its end instead.
bool step()
{
    for (;;) {
        watch.presents = 0;
        if (!run_step()) {
            run_ended();
            return false;
        }
        if (watch.pause != pause_mark)
            return true;
        take_mark();
    }
}

// The last copy at or before target, or null.
const tmark* mark_before(long long target)
{
    const tmark* found = nullptr;
    for (const tmark& m : watch.marks)
        if (m.clock <= target)
            found = &m;
    return found;
}

// A key came for a time that runs had already passed without it (a
// followed recording whose writer was slow to write it): the copies from
// then on, and a frontier past it, are dropped.
void forget_after(long long ms)
{
    while (!watch.marks.empty() && watch.marks.back().clock >= ms)
        watch.marks.pop_back();
    if (watch.frontier_made && watch.frontier.clock >= ms) {
        watch.frontier_made = false;
        watch.frontier_done = false;
    }
}

// The frontier's turn: the shown run is parked, the frontier run ahead for a
// few milliseconds, taking copies, and parked again.
void scout()
{
    if (!watch.copying || watch.frontier_done)
        return;
    tmark shown;
    mark_run(shown, nullptr);
    const bool was_over = watch.over;
    // The frontier goes on from the last copy when a run laid that down
    // beyond it.
    if (!watch.marks.empty() && (!watch.frontier_made || watch.marks.back().clock > watch.frontier.clock))
        put_back(watch.marks.back());
    else if (watch.frontier_made)
        put_back(watch.frontier);
    else
        fresh_run();
    watch.frontier_made = true;
    watch.scouting = true;
    watch.slice_end = now() + scout_ms;
    if (!step()) {
        watch.frontier_done = true;
    } else if (watch.pause == pause_late) {
        forget_after(watch.late);
        watch.frontier_made = false;
    } else {
        mark_run(watch.frontier, nullptr);
    }
    watch.scouting = false;
    put_back(shown);
    watch.over = was_over;
}

}  // namespace watcher
