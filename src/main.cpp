// dweller: the game and the page editor, on whatever console the platform
// layer linked in provides.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "cmdline.h"
#include "fiber.h"
#include "input.h"
#include "menu.h"
#include "platform.h"
#include "record.h"
#include "runner.h"
#include "screen.h"
#include "shown.h"
#include "speech.h"
#include "watch.h"

namespace {

enum { opt_record, opt_watch, opt_follow, opt_speed, opt_help, opt_version };

const cmd_option options[] = {
    {"--record", "FILE", "also write the keys to FILE, a new file, for dweller-replay"},
    {"--watch", "FILE", "watch the recording FILE (or any dweller-replay script) in place"},
    {"--follow", nullptr, "with --watch: FILE is still being recorded; watch it as it is played"},
    {"--speed", "X", "watch at X times the recording's pace, 0.25 to 64 (1)"},
    {"--help", nullptr, "show this help and exit"},
    {"--version", nullptr, "show the version and exit"},
};

const cmd_program program = {
    "dweller",
    "dweller [--record FILE] [--help] [--version]\n"
    "       dweller --watch FILE [--follow] [--speed X]",
    "A game of gold and salamanders, and an editor for 80 x 25 text pages,\n"
    "in a terminal of at least 80 x 24.",
    options,
    sizeof options / sizeof options[0],
    "keys:\n"
    "  menu     1 new game, e page editor, Esc quit\n"
    "  game     arrow keys (or H P K M) move, Esc back to the menu\n"
    "  editor   1 opens a page file by name (e goes back); then arrows move the\n"
    "           cursor, c copy, v paste, s glyph code, a attribute, h help,\n"
    "           Esc save and leave\n"
    "  always   Ctrl-C quits, Ctrl-Z suspends\n"
    "  watching space pause, + - double or halve the speed, right left 10 s on or\n"
    "           back, PgDn PgUp 60 s, End Home the end or the start, q or Esc leave\n"
    "\n"
    "files:\n"
    "  1.scr    the opening page of every game: from the working directory,\n"
    "           else the one installed with dweller\n"
    "  pages    the editor reads and writes the page files you name, relative\n"
    "           to the working directory; nothing else is written but:\n"
    "  FILE     with --record: the keys of the run with the time of each, so that\n"
    "           dweller-replay FILE and dweller --watch FILE play the same run again;\n"
    "           watching writes no file (the recorded saves stay in memory)\n",
};

// Starts recording the keys into a new file at path, before the terminal is
// touched; a result.
int start_recording(const char* path)
{
    std::string what = std::string("dweller ") + cmd_version_number();
    return key_record(path, what.c_str());
}

// Opens the recording at path to watch, saying what there is to say of it;
// a result.
int open_watch(const char* path, bool follow)
{
    std::string said;
    int opened = watch_open(path, follow, &said);
    if (!said.empty())
        std::fprintf(stderr, "dweller: %s\n", said.c_str());
    return opened;
}

// A speed for --watch: a decimal number within the watcher's range; 0 if
// the text is none.
double watch_speed(const char* text)
{
    char* end = nullptr;
    double speed = std::strtod(text, &end);
    bool decimal = *text >= '0' && *text <= '9' && end && *end == 0;
    return decimal && speed >= watch_slowest && speed <= watch_fastest ? speed : 0;
}

// Watches the recording at path that the console's user asked for while the
// program ran (following it as it is written, with follow), in the console
// open, and any other asked for meanwhile; then starts the program afresh:
// its screen, its random generator and what was left of a typed line as at
// its start, and a new recording if it was recorded (the one of the run
// before ends here, whole). A file that is not a recording is refused as
// --watch refuses it.
void watch_asked(const char* path, bool follow, bool recorded)
{
    if (recorded)
        record_stop();
    for (std::string next = path; !next.empty();) {
        // The watcher looks at its file by this name while it follows it.
        const std::string watched = next;
        next.clear();
        if (open_watch(watched.c_str(), follow) == result_ok && watch_play(1) == 0)
            if (const char* other = watch_next(&follow))
                next = other;
    }
    screen_reset();
    program_reset();
    if (recorded)
        if (int error = record_again())
            std::fprintf(stderr, "dweller: cannot record again: %s\n", result_text(error));
}

struct {
    int status;
} live;

// The one listener of the console's words (backend_speech).
tlistener listener;

tspoken speak(const screen_state& shown, bool by_ear)
{
    listener.by_ear = by_ear;
    const char* words = speech_next(listener, shown, console_backend.clock());
    return tspoken{words, speech_editing(listener), listener.held};
}

const char* describe(const screen_state& shown)
{
    return speech_full(listener, shown);
}

void live_body()
{
    live.status = main_menu();
}

// The program from its menu to its end; its result. A console whose user may
// ask to watch a recording while the program runs (the browser page) runs it
// in the fiber, which that console's wait leaves for good when asked.
int run_program(bool recorded)
{
    if (!console_backend.watch_asked)
        return main_menu();
    for (;;) {
        fiber_make(live_body);
        fiber_resume();
        if (fiber_done())
            return live.status;
        bool follow = false;
        if (const char* path = console_backend.watch_asked(&follow))
            watch_asked(path, follow, recorded);
    }
}

int main_program(const char* record)
{
    if (int failed = record ? start_recording(record) : result_ok) {
        if (failed == result_exists)
            std::fprintf(stderr, "dweller: %s exists; choose another name\n", shown(record).c_str());
        else
            std::fprintf(stderr, "dweller: cannot create %s: %s\n", shown(record).c_str(), result_text(failed));
        return 2;
    }
    int failed = console_backend.open();
    if (failed)
        return failed;
    int result = run_program(record != nullptr);
    console_backend.close();
    if (const char* missing = input_data_missing())
        std::fprintf(stderr,
                     "dweller: no opening page: %s is neither in the working directory nor installed with "
                     "dweller, so the games opened on a page of 1s\n",
                     shown(missing).c_str());
    if (record) {
        record_stop();
        int error = key_record_error();
        if (error == result_deleted) {
            std::fprintf(stderr, "dweller: the recording %s was deleted while it was written\n",
                         shown(record).c_str());
            return 1;
        }
        if (error) {
            std::fprintf(stderr, "dweller: the recording %s is incomplete: %s\n", shown(record).c_str(),
                         result_text(error));
            return 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* record = nullptr;
    const char* watch = nullptr;
    bool follow = false;
    double speed = 0;
    cmd_line line = {&program, argc, argv};
    for (int option; (option = cmd_next(line)) != cmd_end;) {
        switch (option) {
        case opt_record:
            record = line.value;
            break;
        case opt_watch:
            watch = line.value;
            break;
        case opt_follow:
            follow = true;
            break;
        case opt_speed:
            speed = watch_speed(line.value);
            if (speed == 0)
                return cmd_refuse(program, "--speed needs a number from 0.25 to 64, not %s", shown(line.value, true).c_str());
            break;
        case opt_help:
            return cmd_help(program);
        case opt_version:
            return cmd_version(program);
        case cmd_operand:
            return cmd_refuse(program, "unknown option %s", shown(line.value, true).c_str());
        default:
            return 2;
        }
    }
    if (watch && record)
        return cmd_refuse(program, "--watch and --record do not go together");
    if (speed != 0 && !watch)
        return cmd_refuse(program, "--speed is for --watch");
    if (follow && !watch)
        return cmd_refuse(program, "--follow is for --watch");
    input_use(&console_backend, &disk_files);
    backend_speech = speak;
    backend_describe = describe;
    if (watch) {
        if (open_watch(watch, follow) != result_ok)
            return 2;
        return watch_run(speed != 0 ? speed : 1);
    }
    return main_program(record);
}
