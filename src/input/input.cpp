// The program's keys, time and files (platform.h), through the console and
// the files it was given. The screen is presented exactly when the program
// is about to block or finds no key, so a frame and its status lines reach
// the screen together; and every key taken and every sleep is told to the
// recorder, which stamps each code with the clock the replay will keep.
#include "input.h"

#include "platform.h"
#include "record.h"
#include "virtual.h"

namespace {

struct {
    const tbackend* console;
    const tfiles* files;
    const char* data_missing;  // a data file found nowhere, since the start
} in = {&virtual_backend, &disk_files, nullptr};

}  // namespace

void input_use(const tbackend* console, const tfiles* files)
{
    in.console = console;
    in.files = files;
    backend_take_signals = console->signals;
}

const tbackend* input_console()
{
    return in.console;
}

const tfiles* input_files()
{
    return in.files;
}

// --- keys and time ---------------------------------------------------------------

// While the keys are recorded, the recorder may hold a code back for a poll,
// so that the replay's poll at the same clock gives the same answer.
bool key_waiting()
{
    if (record_poll(in.console->key_there(false)))
        return true;
    in.console->present();
    return false;
}

// Each code taken is recorded as it is taken, whichever wait took it.
int key_read()
{
    while (!in.console->key_there(true)) {
        in.console->present();
        record_waited(in.console->wait(-1));
    }
    int code = in.console->key_take();
    record_taken(code);
    return code;
}

void sys_sleep(int ms)
{
    in.console->present();
    record_slept(ms);
    in.console->sleep(ms);
}

void con_pause()
{
    con_write(con_pause_prompt, sizeof con_pause_prompt - 1);
    key_read();
}

// --- files -------------------------------------------------------------------------

int sys_file_kind(const char* path)
{
    return in.files->kind(path);
}

int sys_open_file(const char* path)
{
    return in.files->open(path);
}

int sys_read_file(int file, char* bytes, int cap)
{
    return in.files->read(file, bytes, cap);
}

void sys_close_file(int file)
{
    in.files->close(file);
}

// A console that keeps its files elsewhere too (the browser's storage) makes
// a save last there, unless the save went to a replay's overlay.
int sys_replace_file(const char* path, const char* data, int n)
{
    int error = in.files->replace(path, data, n);
    if (!error && in.files == &disk_files && in.console->stored)
        error = in.console->stored();
    return error;
}

int sys_recover_file(const char* path, int choice)
{
    int found = in.files->recover(path, choice);
    if ((found == sys_recover_restored || found == sys_recover_completed) && in.files == &disk_files &&
        in.console->stored)
        in.console->stored();
    return found;
}

// Through the file calls, so a replay sees a copy that it saved itself.
const char* sys_data_file(const char* name, char* out, int cap)
{
    if (sys_file_kind(name) != sys_file_missing)
        return name;
    const char* found = in.console->data_file(name, out, cap);
    if (found == name)
        in.data_missing = name;
    return found;
}

const char* input_data_missing()
{
    return in.data_missing;
}
