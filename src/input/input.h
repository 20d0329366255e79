// Where the program's keys, time and files come from. The system calls
// platform.h; this layer answers its keys, sleeps and file calls through the
// table of the console it was given (backend.h), and the file calls through
// a table of files: the disk, or a scripted run's overlay in front of it.
// A live run's keys are recorded here as they are taken (record.h), when a
// recording was started.
#pragma once

#include "backend.h"

// The file calls of platform.h, as one source of files answers them.
struct tfiles {
    int (*kind)(const char* path);
    int (*open)(const char* path);
    int (*read)(int file, char* bytes, int cap);
    void (*close)(int file);
    int (*replace)(const char* path, const char* data, int n);
    int (*recover)(const char* path, int choice);
};

// The files on the disk, as saving.h reads and writes them (files.cpp).
extern const tfiles disk_files;

// From now on the program's keys, time and screen are console's, and its
// files those of files. main gives the console it runs in and the disk; the
// runner of a scripted run the virtual console and its overlay; the watcher
// swaps them for the watched run and back. Until the first call they are the
// virtual console's and the disk's (the tests').
void input_use(const tbackend* console, const tfiles* files);
// The console the program's calls go to now.
const tbackend* input_console();
const tfiles* input_files();
// The name of a data file of the program's own (sys_data_file) that was
// looked for and found neither in the working directory nor installed, or
// null: main says so on leaving, since the program goes on without it.
const char* input_data_missing();
