// The one interface between the system and the machine it runs on.
//
// Everything the system needs from a console and an operating system goes
// through these functions. The screen they draw on is an 80 x 25 buffer of
// cells shared by every backend (shared/screen.cpp), written at once; the
// keys, the time and the files are answered by the input layer
// (src/input/input.cpp) through the table of the backend it was given
// (shared/backend.h): the terminal's, the Windows console's, the browser's,
// or the virtual console of the tests, dweller-replay and the watcher. The
// system's code is the same for all of them.
#pragma once

#include <cstdint>

#include "cell.h"    // the screen's size and its cells (tsym)
#include "keys.h"    // the names of the key codes below
#include "result.h"  // what came of a call that can fail, and its text

// An inclusive rectangle of screen cells.
struct con_rect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// --- when the screen is presented --------------------------------------------
//
// The output functions change the screen buffer at once, and nothing reaches
// the real screen until the program is about to block: in sys_sleep, in
// key_read when no code is there yet, in key_waiting when it finds none, and
// in con_pause, which waits for a key. A frame and its status lines therefore
// reach the screen together. A new loop must block through one of these, or
// its output never shows; a new backend presents in exactly these places.

// --- start and end ----------------------------------------------------------------

// Takes the console and starts with a blank screen. main calls it first.
// 0 on success; otherwise the backend has said why on standard error and main
// exits with the result.
int con_open();
// Gives the console back as it was found. main calls it last; it is also
// registered to run at exit, and a signal or crash that ends the program
// runs it too.
void con_close();

// --- output (the console primitives and the page output) --------------------
//
// Called by src/console (cursor, colours, texts, cells, pages) and by the
// menus for "cls" and "PAUSE". None of them presents the screen, except
// con_pause while it waits.

// Moves the cursor to (x, y); a position outside the screen is ignored.
void con_goto(int x, int y);
// Sets the attribute of text written from now on.
void con_attr(int attr);
// Sets the cursor's size in percent of a cell and its visibility.
void con_cursor(int size, bool visible);
// Where the cursor is: y * 80 + x, or 80 * 25 once text has gone past the
// last cell. The line reader (readline.cpp) asks, to take back its echo.
int con_where();
// Writes n bytes at the cursor in the current attribute, one cell a byte.
// No byte has a special meaning; text past the last cell is dropped.
void con_write(const char* bytes, int n);
// Copies the rectangle r of an 80 x 25 cell buffer (index y * 80 + x) to the
// same cells of the screen, clipped to the screen. Cursor and attribute stay.
void con_block(const tsym* cells, con_rect r);
// Sets the window title (zero-terminated; bytes are glyphs, shown safely).
void con_title(const char* title);
// "cls": every cell blank in attribute 7, cursor at (0, 0).
void con_clear();
// "PAUSE": writes its prompt at the cursor and waits for one key code
// (key_read), which presents the screen. The editor's help page calls it.
void con_pause();
inline constexpr char con_pause_prompt[] = "Press any key to continue . . . ";

// --- keys (menu, game loop, editor, the line reader) ---------------------------
//
// Input never ends while the program runs: key_read always returns a code.
// A backend whose input can end ends the program from within the wait
// instead: the real ones give the console back and exit (a lost terminal is
// a hang-up), and the virtual one ends a scripted run by leaving the
// program's fiber there for good (shared/fiber.h), so the runner that
// started it returns. So no caller has a branch for the end of input.

// Is a key code waiting? Never blocks. The game loop calls it once a tick,
// before its key_read; when it finds no code it presents the screen, since
// the loop's sleep comes next.
bool key_waiting();
// Takes one key code, waiting for it if none is there yet; presents the
// screen before it waits. The menus, the editor and the game loop call it.
int key_read();

// --- files (the page files) ---------------------------------------------------
//
// Every file access of the system goes through these calls: the editor's open
// test, load and save, and the page reader (also the game's opening page), so
// that a run can be given files of its own (a replay's overlay). A name is
// the system's glyph bytes, turned into the file system's spelling of the
// same characters (shared/filename.h).

// What a name stands for (sys_file_kind).
enum {
    sys_file_missing,     // nothing by that name: a new file
    sys_file_regular,     // a regular file that opens for reading
    sys_file_unreadable,  // something there that cannot be looked at or opened
    sys_file_directory,
    sys_file_special,     // a device, FIFO or socket: never opened
};
// Looks at what path names without opening anything that could block or
// never end (a FIFO, a terminal, /dev/zero). The editor's open test.
int sys_file_kind(const char* path);
// Opens a regular file for reading, as bytes (no text-mode translation),
// under its shared lock, waiting a few seconds for a save that rewrites it in
// place; a handle, or -1 if it does not open, is not a regular file or a save
// held it all that time.
int sys_open_file(const char* path);
// Reads up to cap bytes from the file into bytes: their number, 0 at the end,
// -1 on an error. A quit signal that arrived meanwhile ends the program, as
// in a key wait, so a long read can be cut short.
int sys_read_file(int file, char* bytes, int cap);
void sys_close_file(int file);

// The text-mode line break of the platform: "\n", or "\r\n" on Windows.
extern const char sys_newline[];
// Replaces the file at path by the n bytes of data, atomically: the old file
// stays exactly as it was unless the whole new one is safely in place, and an
// existing file keeps its permissions. A result (result.h): result_ok, the
// system's error, or result_not_regular for a device, FIFO or socket.
int sys_replace_file(const char* path, const char* data, int n);
// What became of an earlier save of a file that was cut off (killed, a
// crash, the power) while it rewrote the file in place, as its journal says
// (sys_recover_file). A journal counts only where it is the user's own, made
// for this file as it is; any other is ignored, and left as it is.
enum {
    sys_recover_none,       // no save of the file was cut off
    sys_recover_undone,     // one was, before it changed the file: it is as it was
    sys_recover_finished,   // one was, after the whole new page was written: it stays
    sys_recover_ignored,    // a journal was found that is not the user's own, or not this file's
    sys_recover_torn,       // one was, midway: the file holds part of the old page and part of the new
    sys_recover_restored,   // one was, midway: the old page has been put back
    sys_recover_completed,  // one was, midway: the new page has been put in
    sys_recover_failed,     // one was, midway, and the page chosen could not be put there
};
// What to do with a file that a save cut off midway left torn: nothing, its
// old page back, or its new one in. Either of those also removes the journal
// of a save cut off before or after its rewrite, the file staying as it is.
enum { sys_recover_look, sys_recover_old, sys_recover_new };
// What an earlier save of the file at path that was cut off left, the most
// serious of what its journals say, and with choice old or new the file
// settled so (the user's answer: only a look changes nothing). The editor
// looks before it loads a name, and asks.
int sys_recover_file(const char* path, int choice);
// Where the program reads a data file of its own, such as the opening page
// "1.scr" (game_run): name itself when the working directory has it; else the
// installed copy, found relative to the executable's own location (so a moved
// install works too), stored in out (cap bytes) when it exists; else name.
const char* sys_data_file(const char* name, char* out, int cap);

// --- time ---------------------------------------------------------------------

// Presents the screen, then blocks for ms milliseconds. The game loop calls
// it once a tick (its pace) and for its pauses. The virtual backend's may
// end a scripted run, as its key waits do.
void sys_sleep(int ms);
