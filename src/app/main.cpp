// dweller: the game and the page editor, on whatever console the platform
// layer linked in provides.
#include <cstdio>
#include <string>

#include "cmdline.h"
#include "menu.h"
#include "platform.h"
#include "record.h"
#include "shown.h"

namespace {

// The values are row numbers of the options table below, because cmd_next returns the index of the
// matching row: "--help" is row 1, so opt_help must be 1. Add or move a row in both places
// together.
enum { opt_record, opt_help, opt_version };

const cmd_option options[] = {
    {"--record", "FILE", "also write the keys to FILE, a new file, for dweller-replay"},
    {"--help", nullptr, "show this help and exit"},
    {"--version", nullptr, "show the version and exit"},
};

const cmd_program program = {
    "dweller",
    "dweller [--record FILE] [--help] [--version]",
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
    "\n"
    "files:\n"
    "  1.scr    the opening page of every game: from the working directory,\n"
    "           else the one installed with dweller\n"
    "  pages    the editor reads and writes the page files you name, relative\n"
    "           to the working directory; nothing else is written but:\n"
    "  FILE     with --record: the keys of the run with the time of each, so that\n"
    "           dweller-replay FILE plays the same run again\n",
};

// Starts recording the keys into a new file at path, before the terminal is
// touched; 0, or the exit status after saying why.
int start_recording(const char* path)
{
    std::string what = std::string("dweller ") + cmd_version_number();
    int error = key_record(path, what.c_str());
    // record_exists is tested first because it has a message of its own; other nonzero results are
    // worded by sys_error_text.
    if (error == record_exists) {
        std::fprintf(stderr, "dweller: %s exists; choose another name\n", shown(path).c_str());
        return 2;
    }
    if (error) {
        std::fprintf(stderr, "dweller: cannot create %s: %s\n", shown(path).c_str(), sys_error_text(error));
        return 2;
    }
    return 0;
}

}  // namespace

// The arguments are walked to the end before anything is opened, so a bad one after --record
// leaves no file behind.
int main(int argc, char** argv)
{
    const char* record = nullptr;
    cmd_line line = {&program, argc, argv};
    for (int option; (option = cmd_next(line)) != cmd_end;) {
        switch (option) {
        case opt_record:
            // The next cmd_next resets line.value, so it is kept here. With --record given twice,
            // the last name wins.
            record = line.value;
            break;
        case opt_help:
            return cmd_help(program);
        case opt_version:
            return cmd_version(program);
        case cmd_operand:
            return cmd_refuse(program, "unknown option %s", shown(line.value, true).c_str());
        default:
            // Only cmd_error gets here, and cmd_next has already said why, so just the status is
            // left to return.
            return 2;
        }
    }
    if (record)
        if (int failed = start_recording(record))
            return failed;
    // A nonzero result is passed on as the exit status, and the menu never runs.
    int failed = con_open();
    if (failed)
        return failed;
    int result = main_menu();
    // The console is closed before the recording is checked, so the messages below are not printed
    // while it is open.
    con_close();
    if (record) {
        record_stop();
        int error = key_record_error();
        // record_deleted gets its own wording, apart from the errors that sys_error_text explains.
        // Either way status 1 replaces the menu's result.
        if (error == record_deleted) {
            std::fprintf(stderr, "dweller: the recording %s was deleted while it was written\n",
                         shown(record).c_str());
            return 1;
        }
        if (error) {
            std::fprintf(stderr, "dweller: the recording %s is incomplete: %s\n", shown(record).c_str(),
                         sys_error_text(error));
            return 1;
        }
    }
    return result;
}
