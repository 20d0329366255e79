// The watcher: runs the recorded program on a scripted run in the program's
// fiber, whose present hook pauses it at each point where a real console
// would be shown (a sleep, a poll that finds no key, a wait for a key). The
// watcher, outside the fiber, waits until the real time of that virtual time
// has come, taking the keys typed to it meanwhile, shows the screen on the
// real console, and resumes the run.
//
// Seeks are quick at any length: as runs go, the watcher keeps copies of the
// whole run every so often (copy.h), and a seek puts back the last copy at or
// before its time and lets the run go on, without pausing, until it passes
// the time; the frame it had then is the one shown. While the watcher waits
// for a frame, it runs ahead in the background (the frontier, parked as a
// copy between its slices of work) to learn the recording's length and to
// lay the copies down ahead of the one shown. Where runs cannot be copied
// (the system keeps a fiber's registers to itself), a seek back starts a new
// run from the beginning instead.
//
// The recording is read again from its file as the runs need it, so it must
// be a file, not a pipe.
#include "watch.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "copy.h"
#include "fiber.h"
#include "input.h"
#include "keyqueue.h"
#include "keys.h"
#include "menu.h"
#include "overlay.h"
#include "runner.h"
#include "screen.h"
#include "script.h"
#include "shown.h"

namespace {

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

struct {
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
    // Following a recording still written: its newest key and when it was
    // read, what has become of the file, and what the watcher says of it.
    bool follow;
    long long edge_stamp, edge_seen;
    long long late;           // the time of a key that came late, or -1
    long long looked;         // when the file was last looked at
    uintmax_t size;
    std::string says;         // "the recording ended" and the like, for the state line
} watch;

long long now()
{
    return watch.console->clock();
}

// Waits up to ms milliseconds (0: only looks) for a key typed to the
// console: its code, or -1 if none came in time. An arrow gives key_extended,
// then its code, which the next call gives at once. Nothing is presented.
int watch_key(int ms)
{
    const long long end = now() + ms;
    while (!watch.console->key_there(true)) {
        const long long seek = queue_seek();
        if (seek >= 0) {
            watch.seek_asked = seek;
            return key_seek;
        }
        if (watch.console->watch_asked) {
            if (const char* other = watch.console->watch_asked()) {
                watch.next = other;
                return key_other;
            }
        }
        const long long left = end - now();
        if (left <= 0)
            return -1;
        watch.console->wait(static_cast<int>(left));
    }
    return watch.console->key_take();
}

// --- the runs ------------------------------------------------------------------------

// The virtual time up to which a followed recording is known: its newest
// key, and the real time since it was read, less the lag; no end otherwise.
long long edge()
{
    if (!watch.follow || watch.reader.whole)
        return no_end;
    return watch.edge_stamp + (now() - watch.edge_seen) - follow_lag;
}

// The keys-out hook of every run: the next key of the recording. At the end
// of what a followed recording holds so far, a wait for a key waits (the run
// pauses) until more is written; a key for a time the run has already
// passed (its reader had found no more keys at a later time) is not taken,
// and the run runs again from before it.
void read_key(bool waiting)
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

long long next_mark()
{
    return watch.marks.empty() ? watch.spacing : watch.marks.back().clock + watch.spacing;
}

// Pauses the run at every frame, or, in a run forward, where a copy is due
// and when it has had its time; false to let it go on.
bool should_pause(long long clock, bool forward)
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
void present(long long clock)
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

void mark_run(tmark& mark, const tmark* like)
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
void run_ended()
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

// --- the file ------------------------------------------------------------------------

// The time of the newest key in what a followed recording holds, from its
// last lines; -1 if they hold none.
long long newest_stamp()
{
    const long at = std::ftell(watch.file);
    std::fseek(watch.file, 0, SEEK_END);
    const long end = std::ftell(watch.file);
    const long from = end > 4096 ? end - 4096 : 0;
    std::fseek(watch.file, from, SEEK_SET);
    std::string tail(static_cast<size_t>(end - from), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), watch.file));
    std::fseek(watch.file, at, SEEK_SET);
    long long newest = -1;
    size_t line = 0;
    for (size_t lf; (lf = tail.find('\n', line)) != std::string::npos; line = lf + 1) {
        long long ms = 0;
        size_t i = line;
        while (i < lf && tail[i] >= '0' && tail[i] <= '9')
            ms = ms * 10 + (tail[i++] - '0');
        if (i > line && i < lf && (tail[i] == ' ' || tail[i] == '\t'))
            newest = ms;
    }
    return newest;
}

// The newest key of a followed recording was written when the file last
// was: the edge is anchored there, in the console's clock.
void anchor_edge(const struct stat& st)
{
    const long long newest = newest_stamp();
    if (newest < watch.edge_stamp)
        return;
#ifdef _WIN32
    const long long written = static_cast<long long>(st.st_mtime) * 1000;  // the C runtime's: whole seconds
#else
    const long long written = static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
#endif
    const long long wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    watch.edge_stamp = newest;
    watch.edge_seen = now() - (wall > written ? wall - written : 0);
}

// Looks at the recording's file now and then: one replaced or cut short
// while it is watched is said plainly, and what is shown keeps to what was
// read of it; one that grew is longer than was known. True when it grew.
bool look_at_file()
{
    if (now() - watch.looked < follow_look_ms)
        return false;
    watch.looked = now();
    struct stat named, open;
    if (stat(watch.path, &named) != 0 || fstat(fileno(watch.file), &open) != 0 || named.st_ino != open.st_ino ||
        named.st_dev != open.st_dev) {
        if (watch.says.empty() || watch.follow)
            watch.says = "the recording was replaced: what was read of it is shown";
        watch.follow = false;
        return false;
    }
    const uintmax_t size = static_cast<uintmax_t>(open.st_size);
    if (size == watch.size)
        return false;
    const bool grew = size > watch.size;
    watch.size = size;
    if (grew && watch.follow)
        anchor_edge(open);
    // What is known of its length no longer holds.
    watch.total_known = false;
    watch.frontier_done = false;
    if (!grew) {
        watch.says = "the recording was cut short: what is left of it is shown";
        watch.follow = false;
        while (!watch.marks.empty() && static_cast<uintmax_t>(watch.marks.back().offset) > size)
            watch.marks.pop_back();
        watch.frontier_made = false;
    } else if (watch.frontier_made && watch.frontier.clock >= watch.total) {
        watch.frontier_made = false;  // it ended at the old end: it goes on from the last copy
    }
    return grew;
}

// --- what is shown -------------------------------------------------------------------

// "m:ss", or "h:mm:ss" for an hour or more.
std::string time_text(long long ms)
{
    long long s = ms / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::string speed_text()
{
    char text[16];
    if (watch.speed >= 1)
        std::snprintf(text, sizeof text, "%gx", watch.speed);
    else
        std::snprintf(text, sizeof text, "1/%gx", 1 / watch.speed);
    return text;
}

// The recording's length as far as it is known: never less than what is shown.
long long total()
{
    return watch.total > watch.shown ? watch.total : watch.shown;
}

// The state in the title; in the line below the screen for a moment after a
// change, and for good once the recording is over.
void show_state()
{
    std::string state = time_text(watch.shown) + " / " + time_text(total()) + " " + speed_text();
    if (watch.mode == mode_end)
        state += " end (q leaves)";
    else if (watch.mode == mode_paused)
        state += " paused";
    else if (watch.follow)
        state += " following";
    if (!watch.says.empty())
        state += ": " + watch.says;
    std::string title = "dweller --watch " + state;
    std::string line = watch.mode == mode_end || now() < watch.line_until || !watch.says.empty()
                           ? state + "   space, + -, arrows, PgUp PgDn, Home End, q"
                           : "";
    if (title == watch.title_shown && line == watch.line_shown)
        return;
    watch.title_shown = title;
    watch.line_shown = line;
    if (watch.console->watching)
        watch.console->watching(title.c_str(), line.c_str(), watch.shown, total(), watch.speed,
                                watch.mode == mode_paused, watch.mode == mode_end);
}

void changed()
{
    watch.line_until = now() + line_ms;
}

void set_origin(long long virtual_ms)
{
    watch.origin_virtual = virtual_ms;
    watch.origin_real = now();
}

long long due(long long clock)
{
    return watch.origin_real + std::llround(static_cast<double>(clock - watch.origin_virtual) / watch.speed);
}

// Shows the frame a seek landed on (the last at or before its time), while
// the buffer holds the run's newer one.
void show_landing()
{
    screen_state ahead = screen;
    screen = watch.landing;
    screen.version = ahead.version + 1;
    watch.console->present();
    screen = ahead;
    screen.version += 2;
}

// --- seeking -----------------------------------------------------------------------

void take_key(int code);

// The last copy at or before target, or null.
const tmark* mark_before(long long target)
{
    const tmark* found = nullptr;
    for (const tmark& m : watch.marks)
        if (m.clock <= target)
            found = &m;
    return found;
}

// Asks for a seek to target (clamped to the recording). Seeks asked for
// while one is under way are one: the last asked for wins.
void seek(long long target)
{
    if (target < 0)
        target = 0;
    if (watch.total_known && target > watch.total)
        target = watch.total;
    if (target > edge())
        target = edge() > 0 ? edge() : 0;
    watch.target = target;
    changed();
}

// Runs the seek asked for to its landing: from the last copy before it, or
// a new run, when the run in the fiber is past it or farther from it; on
// from where it stands otherwise. Looks at the keys before it starts and
// every slice, so that seeks typed meanwhile join it (the last one wins)
// and q leaves at once; false when a key leaves or the recording's end
// comes first (the end is shown then).
bool run_seek()
{
    long long target = -1;
    while (watch.target >= 0 && !watch.quit) {
        // The keys typed before it are taken first: seeks held down are one.
        for (int code; !watch.quit && (code = watch_key(0)) >= 0;)
            take_key(code);
        if (watch.quit)
            break;
        if (watch.target != target) {
            target = watch.target;
            const tmark* from = mark_before(target);
            const long long at = vt_clock();
            if (watch.over || at > target || (from && from->clock > at)) {
                if (from)
                    put_back(*from);
                else
                    fresh_run();
            }
            watch.landing = screen;
        }
        watch.slice_end = now() + slice_ms;
        if (!step()) {
            // The end came first: it is shown at once.
            watch.target = -1;
            watch.shown = watch.total;
            set_origin(watch.shown);
            return false;
        }
        if (watch.pause == pause_late) {
            forget_after(watch.late);
            target = -1;  // from before the key that came late
            continue;
        }
        if (watch.pause == pause_frame || watch.pause == pause_ahead || watch.pause == pause_edge) {
            // At its time, or at the end of what a followed recording holds.
            watch.shown = watch.pause == pause_frame ? watch.target : std::min(watch.target, vt_clock());
            watch.target = -1;
            show_landing();
            set_origin(watch.shown);
            return true;
        }
    }
    return !watch.quit;
}

// --- the keys --------------------------------------------------------------------

// Acts on a key typed to the watcher.
void take_key(int code)
{
    const long long from = watch.target >= 0 ? watch.target : watch.shown;
    switch (code) {
    case ' ':
        if (watch.mode != mode_end) {
            watch.mode = watch.mode == mode_paused ? mode_playing : mode_paused;
            set_origin(watch.shown);
        }
        break;
    case '+':
    case '-':
        watch.speed = code == '+' ? std::fmin(watch.speed * 2, watch_fastest) : std::fmax(watch.speed / 2, watch_slowest);
        set_origin(watch.shown);
        break;
    case 'q':
    case 'Q':
    case key_escape:
    case key_other:
        watch.quit = true;
        return;
    case key_seek:
        seek(watch.seek_asked);
        break;
    case key_extended:
        switch (watch_key(0)) {
        case key_right: seek(from + 10000); break;
        case key_left: seek(from - 10000); break;
        case key_page_down: seek(from + 60000); break;
        case key_page_up: seek(from - 60000); break;
        case key_end: seek(no_end); break;
        case key_home: seek(0); break;
        default: break;
        }
        break;
    default:
        return;
    }
    changed();
}

// Waits, taking keys, until the frame of virtual time clock is due, giving
// the frontier its turns meanwhile; false when a key asked for something
// else first (a seek, leaving).
bool wait_for(long long clock)
{
    for (;;) {
        if (watch.quit || watch.target >= 0)
            return false;
        show_state();
        if (watch.follow)
            look_at_file();
        long long left = watch.mode == mode_paused ? 1000 : due(clock) - now();
        if (left <= 0)
            return true;
        if (left > scout_ms + 2 && watch.copying && !watch.frontier_done) {
            scout();
            continue;
        }
        const long long most = watch.follow ? follow_look_ms : 250;
        int code = watch_key(static_cast<int>(left < most ? left : most));
        if (code >= 0)
            take_key(code);
    }
}

// A followed recording: waits, taking keys, until what it holds reaches the
// frame the run paused at (pause_ahead) or until it has grown (pause_edge);
// false when a key asked for something else first.
bool wait_for_edge()
{
    for (;;) {
        if (watch.quit || watch.target >= 0)
            return false;
        show_state();
        const bool grew = look_at_file();
        if (!watch.follow || (watch.pause == pause_ahead ? watch.frame <= edge() : grew))
            return true;
        int code = watch_key(follow_look_ms);
        if (code >= 0)
            take_key(code);
    }
}

// Shows the frame the run paused at once it is due; false when a key asked
// for something else first.
bool show_frame()
{
    if (!wait_for(watch.frame))
        return false;
    // A console that held the program up (a resize to too small) must not
    // make the frames after it race to catch up.
    if (now() - due(watch.frame) > 250)
        set_origin(watch.frame);
    watch.shown = watch.frame;
    watch.console->present();
    show_state();
    return true;
}

// The recording is over: once its end is due, its last screen stays, with
// the state, until a key leaves or seeks back.
void at_end()
{
    if (wait_for(watch.total)) {
        watch.mode = mode_end;
        watch.shown = watch.total;
        watch.console->present();
        while (!watch.quit && watch.target < 0) {
            show_state();
            int code = watch_key(500);
            if (code >= 0)
                take_key(code);
        }
    }
    if (watch.mode == mode_end)
        watch.mode = mode_playing;
}

// The watching is over: the program's calls the console's own again, the
// script closed.
void close_watch()
{
    vt_on_present(nullptr);
    vt_on_keys_out(nullptr);
    input_use(watch.console, watch.files);
    std::fclose(watch.file);
    watch.file = nullptr;
    watch.marks.clear();
    watch.frontier = tmark{};
    if (watch.console->watching)
        watch.console->watching("", "", watch.shown, total(), watch.speed, false, false);
}

}  // namespace

int watch_open(const char* path, bool follow, std::string* said)
{
    watch = {};
    watch.follow = follow;
    watch.late = -1;
    watch.console = input_console();
    watch.files = input_files();
    watch.path = path;
    watch.target = -1;
    said->clear();
    // Looked at before it is opened, so that a FIFO with no writer is
    // refused instead of waited on.
    std::error_code ignored;
    const std::filesystem::file_status kind = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
        *said = shown(path) + ": a recording to watch must be a file (it is read again to seek back)";
        return result_not_regular;
    }
    watch.file = std::fopen(path, "rb");
    if (!watch.file) {
        int failed = errno ? errno : EIO;
        *said = script_error_text(path, tscript_error{0, result_text(failed)});
        return failed;
    }
    // The lines alone are read through, to refuse a file that is no script
    // before the console is touched, and to learn the last key's time.
    tscript_error error;
    bool cut;
    if (int failed = script_check(watch.file, &error, &cut, &watch.total)) {
        *said = script_error_text(path, error);
        std::fclose(watch.file);
        return failed;
    }
    if (cut && !follow)
        *said = script_cut_text(path);
    watch.edge_stamp = watch.total;
    watch.edge_seen = now();
    struct stat st;
    if (fstat(fileno(watch.file), &st) == 0) {
        watch.size = static_cast<uintmax_t>(st.st_size);
        if (follow)
            anchor_edge(st);
    }
    watch.looked = now();
    return result_ok;
}

int watch_play(double speed)
{
    watch.speed = speed;
    watch.copying = run_copyable();
    watch.spacing = first_spacing;
    watch.title_shown.clear();
    set_origin(0);
    changed();
    fresh_run();
    if (watch.follow)
        seek(no_end);  // a recording still written is watched where it is
    while (!watch.quit) {
        if (watch.target >= 0) {
            run_seek();
        } else if (watch.over) {
            at_end();
        } else if (step()) {
            switch (watch.pause) {
            case pause_late:
                forget_after(watch.late);
                seek(watch.shown);  // the frame shown again, with the key
                break;
            case pause_edge:
                wait_for_edge();  // then the run reads on
                break;
            case pause_ahead:
                if (!wait_for_edge())
                    break;
                [[fallthrough]];
            default:
                take_mark();
                show_frame();
                break;
            }
        }
    }
    while (watch_key(0) >= 0) {
    }
    close_watch();
    return 0;
}

const char* watch_next()
{
    return watch.next.empty() ? nullptr : watch.next.c_str();
}

int watch_run(double speed)
{
    if (int failed = watch.console->open())
        return failed;
    int status = watch_play(speed);
    watch.console->close();
    return status;
}
