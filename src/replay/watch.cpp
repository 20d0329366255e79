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

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "keyqueue.h"
#include "keys.h"
#include "runner.h"
#include "shown.h"
#include "watching.h"

namespace watcher {

twatch watch;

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
            if (const char* other = watch.console->watch_asked(&watch.next_follows)) {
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

// Asks for a seek to target (clamped to the recording). Seeks asked for
// while one is under way are one: the last asked for wins.
void seek(long long target)
{
    watch.looked = 0;  // where the file stands now, for the clamp and the run
    look_at_file();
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
        look_at_file();
        long long left = watch.mode == mode_paused ? 1000 : due(clock) - now();
        if (left <= 0) {
            // A key already typed comes before a frame that is due (or
            // late): a seek or q is not kept waiting behind the frames.
            int code = watch_key(0);
            if (code >= 0)
                take_key(code);
            return !watch.quit && watch.target < 0;
        }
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
            look_at_file();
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

}  // namespace watcher

using namespace watcher;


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
            anchor_edge();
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

const char* watch_next(bool* follow)
{
    *follow = watch.next_follows;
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
