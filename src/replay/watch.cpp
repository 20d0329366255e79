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
// browser page's) asks for a seek, to w.seek_asked ms; and when its user
// asks to watch another recording (w.next).
constexpr int key_seek = 256;
constexpr int key_other = 257;

struct {
    const tbackend* console;  // the real one: the watcher's keys, time and screen
    const tfiles* files;      // the program's own, given back at the end
    const char* program;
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
} w;

// Waits up to ms milliseconds (0: only looks) for a key typed to the
// console: its code, or -1 if none came in time. An arrow gives key_extended,
// then its code, which the next call gives at once. Nothing is presented.
int watch_key(int ms)
{
    const long long end = w.console->clock() + ms;
    while (!w.console->key_there(true)) {
        const long long seek = queue_seek();
        if (seek >= 0) {
            w.seek_asked = seek;
            return key_seek;
        }
        if (w.console->watch_asked) {
            if (const char* other = w.console->watch_asked()) {
                w.next = other;
                return key_other;
            }
        }
        const long long left = end - w.console->clock();
        if (left <= 0)
            return -1;
        w.console->wait(static_cast<int>(left));
    }
    return w.console->key_take();
}

long long now()
{
    return w.console->clock();
}

// The keys-out hook of every run: the next key of the recording.
void read_key(bool)
{
    vt_key key;
    tscript_error error;
    if (script_next(w.reader, &key, &error) > 0)
        vt_add_key(key);
}

void start_run(vt_present_hook present)
{
    std::rewind(w.file);
    script_open(w.reader, w.file);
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
    if (w.speed >= 1)
        std::snprintf(text, sizeof text, "%gx", w.speed);
    else
        std::snprintf(text, sizeof text, "1/%gx", 1 / w.speed);
    return text;
}

// The state in the title; in the line below the screen for a moment after a
// change, and for good once the recording is over.
void show_state()
{
    std::string state = time_text(w.shown) + " / " + time_text(w.total) + " " + speed_text();
    if (w.at_end)
        state += " end (q leaves)";
    else if (w.paused)
        state += " paused";
    std::string title = "dweller --watch " + state;
    std::string line = w.at_end || now() < w.line_until
                           ? state + "   space, + -, arrows, PgUp PgDn, Home End, q"
                           : "";
    if (title == w.title_shown && line == w.line_shown)
        return;
    w.title_shown = title;
    w.line_shown = line;
    if (w.console->watching)
        w.console->watching(title.c_str(), line.c_str(), w.shown, w.total, w.speed, w.paused, w.at_end);
}

void changed()
{
    w.line_until = now() + line_ms;
}

void set_origin(long long virtual_ms)
{
    w.origin_virtual = virtual_ms;
    w.origin_real = now();
}

long long due(long long clock)
{
    return w.origin_real + std::llround(static_cast<double>(clock - w.origin_virtual) / w.speed);
}

void seek(long long target)
{
    target = target < 0 ? 0 : target > w.total ? w.total : target;
    if (target == w.shown && !w.at_end)
        return;
    if (target < w.shown || w.at_end)
        w.restart = true;
    w.seek_to = target;
    changed();
}

// Acts on a key typed to the watcher.
void take_key(int code)
{
    switch (code) {
    case ' ':
        if (!w.at_end) {
            w.paused = !w.paused;
            set_origin(w.shown);
        }
        break;
    case '+':
    case '-':
        w.speed = code == '+' ? std::fmin(w.speed * 2, watch_fastest) : std::fmax(w.speed / 2, watch_slowest);
        set_origin(w.shown);
        break;
    case 'q':
    case 'Q':
    case key_escape:
    case key_other:
        w.quit = true;
        return;
    case key_seek:
        seek(w.seek_asked);
        break;
    case key_extended:
        switch (watch_key(0)) {
        case key_right: seek(w.shown + 10000); break;
        case key_left: seek(w.shown - 10000); break;
        case key_page_down: seek(w.shown + 60000); break;
        case key_page_up: seek(w.shown - 60000); break;
        case key_end: seek(w.total); break;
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
        if (w.quit || w.restart || w.seek_to >= 0)
            return false;
        show_state();
        long long left = w.paused ? 1000 : due(clock) - now();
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
    screen = w.landing;
    screen.version = ahead.version + 1;
    w.console->present();
    screen = ahead;
    screen.version += 2;
}

// The present hook of a watched run, in the program's fiber: a seek passes
// the frames before its time without a pause, keeping the last as the frame
// it lands on; any other frame pauses the run for the watcher to show it.
void present(long long clock)
{
    if (w.seek_to >= 0 && clock <= w.seek_to) {
        // Only a changed screen is copied: its version only grows.
        if (w.landing.version != screen.version)
            w.landing = screen;
        return;
    }
    w.frame = clock;
    fiber_pause();
}

// Shows the frame the run paused at once it is due; false when a key asked
// for something else first (a seek back, leaving: the run is over).
bool show_frame()
{
    if (w.seek_to >= 0) {
        w.shown = w.seek_to;
        w.seek_to = -1;
        show_landing();
        set_origin(w.shown);
    }
    if (!wait_for(w.frame)) {
        if (w.quit || w.restart)
            return false;
        w.landing = screen;  // a seek forward from here: this frame is on its way
        return true;
    }
    // A console that held the program up (a resize to too small) must not
    // make the frames after it race to catch up.
    if (now() - due(w.frame) > 250)
        set_origin(w.frame);
    w.shown = w.frame;
    w.console->present();
    show_state();
    return true;
}

// The recording is over: its last screen stays, with the state, until a key
// leaves or seeks back.
void at_end()
{
    w.at_end = true;
    w.seek_to = -1;
    w.shown = w.total;
    w.console->present();
    while (!w.quit && !w.restart) {
        show_state();
        int code = watch_key(500);
        if (code >= 0)
            take_key(code);
    }
    w.at_end = false;
}

// The watching is over: the program's calls the console's own again, the
// script closed.
void close_watch()
{
    end_run();
    input_use(w.console, w.files);
    std::fclose(w.file);
    w.file = nullptr;
    if (w.console->watching)
        w.console->watching("", "", w.shown, w.total, w.speed, w.paused, w.at_end);
}

}  // namespace

int watch_open(const char* program, const char* path)
{
    w = {};
    w.console = input_console();
    w.files = input_files();
    w.program = program;
    w.path = path;
    // Looked at before it is opened, so that a FIFO with no writer is
    // refused instead of waited on.
    std::error_code ignored;
    const std::filesystem::file_status kind = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
        std::fprintf(stderr, "%s: %s: a recording to watch must be a file (it is read again to seek back)\n",
                     program, shown(path).c_str());
        return 2;
    }
    w.file = std::fopen(path, "rb");
    if (!w.file) {
        std::fprintf(stderr, "%s: %s\n", program,
                     script_error_text(path, tscript_error{0, std::strerror(errno ? errno : EIO)}).c_str());
        return 2;
    }
    tscript_error error;
    bool cut;
    if (script_check(w.file, &error, &cut) < 0) {
        std::fprintf(stderr, "%s: %s\n", program, script_error_text(path, error).c_str());
        std::fclose(w.file);
        return 2;
    }
    if (cut)
        std::fprintf(stderr, "%s: %s\n", program, script_cut_text(path).c_str());
    // How long the recording runs: it is run through once, at full speed.
    start_run(nullptr);
    while (run_step()) {
    }
    end_run();
    input_use(w.console, w.files);
    w.total = vt_clock();
    return 0;
}

int watch_play(double speed)
{
    w.speed = speed;
    long long seek_to = -1;
    do {
        w.restart = false;
        w.seek_to = seek_to;
        w.shown = 0;
        w.title_shown.clear();
        w.landing = screen;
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
        seek_to = w.seek_to;
    } while (!w.quit);
    while (watch_key(0) >= 0) {
    }
    close_watch();
    return 0;
}

const char* watch_next()
{
    return w.next.empty() ? nullptr : w.next.c_str();
}

int watch_run(double speed)
{
    if (int failed = w.console->open())
        return failed;
    int status = watch_play(speed);
    w.console->close();
    return status;
}
