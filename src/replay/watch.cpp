// The watcher: runs the recorded program on a scripted run in the program's
// fiber, whose present hook pauses it at each point where a real console
// would be shown (a sleep, a poll that finds no key, a wait for a key). The
// watcher, outside the fiber, waits until the real time of that virtual time
// has come, taking the keys typed to it meanwhile, shows the screen on the
// real console, and resumes the run. A seek forward lets the run go on
// without pausing until it passes the time wanted, and shows the frame it had
// then; a seek back does the same from a new run. The recording is read
// again from its file for each run, so it must be a file, not a pipe.
#include "watch.h"

#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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
constexpr int line_ms = 2500;  // how long the state line stays after a change

// Given by watch_key in place of a key when the console's own seek bar (the
// browser page's) asks for a seek, to watch.seek_asked ms; and when its user
// asks to watch another recording (watch.next).
constexpr int key_seek = 256;
constexpr int key_other = 257;

struct {
    const tbackend* console;  // the real one: the watcher's keys, time and screen
    const tfiles* files;      // the program's own, given back at the end
    const char* path;
    std::FILE* file;
    tscript_reader reader;
    long long total;         // the virtual time at which the recording ends
    double speed;
    bool paused;
    bool quit;
    bool restart;            // a seek back: the run starts again
    bool at_end;             // the run is over; its last screen shows
    long long seek_to;       // a seek under way: the time it lands on, or -1
    long long shown;         // the virtual time of the frame shown
    long long origin_virtual, origin_real;  // the pace: that virtual time at that real time
    long long line_until;    // the real time until which the state line shows
    std::string title_shown, line_shown;
    screen_state landing;    // during a seek, the last frame at or before seek_to
    long long frame;         // the virtual time of the frame the run paused at
    long long seek_asked;    // the console's seek bar's time (key_seek)
    std::string next;        // another recording asked for meanwhile (key_other)
} watch;

// Waits up to ms milliseconds (0: only looks) for a key typed to the
// console: its code, or -1 if none came in time. An arrow gives key_extended,
// then its code, which the next call gives at once. Nothing is presented.
int watch_key(int ms)
{
    const long long end = watch.console->clock() + ms;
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
        const long long left = end - watch.console->clock();
        if (left <= 0)
            return -1;
        watch.console->wait(static_cast<int>(left));
    }
    return watch.console->key_take();
}

long long now()
{
    return watch.console->clock();
}

// The keys-out hook of every run: the next key of the recording.
void read_key(bool)
{
    vt_key key;
    tscript_error error;
    if (script_next(watch.reader, &key, &error) == result_ok)
        vt_add_key(key);
}

void start_run(vt_present_hook present)
{
    std::rewind(watch.file);
    script_open(watch.reader, watch.file);
    run_start({}, no_end);
    vt_keep_saves(true);  // a recording from anyone never writes a file
    vt_on_keys_out(read_key);
    vt_on_present(present);
    run_begin(main_menu);
}

void end_run()
{
    vt_on_present(nullptr);
    vt_on_keys_out(nullptr);
}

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

// The state in the title; in the line below the screen for a moment after a
// change, and for good once the recording is over.
void show_state()
{
    std::string state = time_text(watch.shown) + " / " + time_text(watch.total) + " " + speed_text();
    if (watch.at_end)
        state += " end (q leaves)";
    else if (watch.paused)
        state += " paused";
    std::string title = "dweller --watch " + state;
    std::string line = watch.at_end || now() < watch.line_until
                           ? state + "   space, + -, arrows, PgUp PgDn, Home End, q"
                           : "";
    if (title == watch.title_shown && line == watch.line_shown)
        return;
    watch.title_shown = title;
    watch.line_shown = line;
    if (watch.console->watching)
        watch.console->watching(title.c_str(), line.c_str(), watch.shown, watch.total, watch.speed, watch.paused, watch.at_end);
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

void seek(long long target)
{
    target = target < 0 ? 0 : target > watch.total ? watch.total : target;
    if (target == watch.shown && !watch.at_end)
        return;
    if (target < watch.shown || watch.at_end)
        watch.restart = true;
    watch.seek_to = target;
    changed();
}

// Acts on a key typed to the watcher.
void take_key(int code)
{
    switch (code) {
    case ' ':
        if (!watch.at_end) {
            watch.paused = !watch.paused;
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
        case key_right: seek(watch.shown + 10000); break;
        case key_left: seek(watch.shown - 10000); break;
        case key_page_down: seek(watch.shown + 60000); break;
        case key_page_up: seek(watch.shown - 60000); break;
        case key_end: seek(watch.total); break;
        case key_home: seek(0); break;
        default: break;
        }
        break;
    default:
        return;
    }
    changed();
}

// Waits, taking keys, until the frame of virtual time clock is due; false
// when a key asked for something else first (a seek, leaving).
bool wait_for(long long clock)
{
    for (;;) {
        if (watch.quit || watch.restart || watch.seek_to >= 0)
            return false;
        show_state();
        long long left = watch.paused ? 1000 : due(clock) - now();
        if (left <= 0)
            return true;
        int code = watch_key(static_cast<int>(left < 250 ? left : 250));
        if (code >= 0)
            take_key(code);
    }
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

// The present hook of a watched run, in the program's fiber: a seek passes
// the frames before its time without a pause, keeping the last as the frame
// it lands on; any other frame pauses the run for the watcher to show it.
void present(long long clock)
{
    if (watch.seek_to >= 0 && clock <= watch.seek_to) {
        // Only a changed screen is copied: its version only grows.
        if (watch.landing.version != screen.version)
            watch.landing = screen;
        return;
    }
    watch.frame = clock;
    fiber_pause();
}

// Shows the frame the run paused at once it is due; false when a key asked
// for something else first (a seek back, leaving: the run is over).
bool show_frame()
{
    if (watch.seek_to >= 0) {
        watch.shown = watch.seek_to;
        watch.seek_to = -1;
        show_landing();
        set_origin(watch.shown);
    }
    if (!wait_for(watch.frame)) {
        if (watch.quit || watch.restart)
            return false;
        watch.landing = screen;  // a seek forward from here: this frame is on its way
        return true;
    }
    // A console that held the program up (a resize to too small) must not
    // make the frames after it race to catch up.
    if (now() - due(watch.frame) > 250)
        set_origin(watch.frame);
    watch.shown = watch.frame;
    watch.console->present();
    show_state();
    return true;
}

// The recording is over: its last screen stays, with the state, until a key
// leaves or seeks back.
void at_end()
{
    watch.at_end = true;
    watch.seek_to = -1;
    watch.shown = watch.total;
    watch.console->present();
    while (!watch.quit && !watch.restart) {
        show_state();
        int code = watch_key(500);
        if (code >= 0)
            take_key(code);
    }
    watch.at_end = false;
}

// The watching is over: the program's calls the console's own again, the
// script closed.
void close_watch()
{
    end_run();
    input_use(watch.console, watch.files);
    std::fclose(watch.file);
    watch.file = nullptr;
    if (watch.console->watching)
        watch.console->watching("", "", watch.shown, watch.total, watch.speed, watch.paused, watch.at_end);
}

}  // namespace

int watch_open(const char* path, std::string* said)
{
    watch = {};
    watch.console = input_console();
    watch.files = input_files();
    watch.path = path;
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
    tscript_error error;
    bool cut;
    if (int failed = script_check(watch.file, &error, &cut)) {
        *said = script_error_text(path, error);
        std::fclose(watch.file);
        return failed;
    }
    if (cut)
        *said = script_cut_text(path);
    // How long the recording runs: it is run through once, at full speed.
    start_run(nullptr);
    while (run_step()) {
    }
    end_run();
    input_use(watch.console, watch.files);
    watch.total = vt_clock();
    return result_ok;
}

int watch_play(double speed)
{
    watch.speed = speed;
    long long seek_to = -1;
    do {
        watch.restart = false;
        watch.seek_to = seek_to;
        watch.shown = 0;
        watch.title_shown.clear();
        watch.landing = screen;
        set_origin(0);
        changed();
        start_run(present);
        bool over = true;  // the run came to its end, not left by a key
        while (run_step()) {
            if (!show_frame()) {
                over = false;
                break;
            }
        }
        end_run();
        if (over)
            at_end();
        seek_to = watch.seek_to;
    } while (!watch.quit);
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
