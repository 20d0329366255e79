// The file calls of platform.h as the disk does them (files_read_posix.cpp,
// files_posix.cpp, files_win32.cpp). files_disk.cpp makes them the sys_
// calls of every backend but the virtual one, whose own versions put a
// replay's overlay in front of them (virtual_files.cpp).
#pragma once

#include <cstdio>
#include <string>

int disk_file_kind(const char* path);
int disk_open_file(const char* path);
int disk_read_file(int file, char* bytes, int cap);
void disk_close_file(int file);
int disk_replace_file(const char* path, const char* data, int n);

// What disk_replace_file would refuse at once, before it writes anything:
// a device, FIFO or socket (sys_error_not_regular), a folder, a folder that
// is not there. 0 when it would go ahead; it may still fail on its way.
int disk_replace_refusal(const char* path);

// The same two for a name in the system's own spelling, as the tools take
// it from their command line: not glyph bytes to be spelled first.
int disk_replace_named(const std::string& name, const char* data, int n);
int disk_replace_refusal_named(const std::string& name);

// Opens a new file at path, named as the command line names it (the
// system's own spelling, not glyph bytes), for writing bytes as they are (no line break translation); null if it
// cannot, with *exists set when a file (or a link) is there already, which is
// left untouched, and *error to an error code for sys_error_text otherwise.
// The recorder's (--record).
std::FILE* file_create_new(const char* path, bool* exists, int* error);
// Removes the file that file_create_new made at path (a recording that could
// not even take its first line).
void file_remove(const char* path);
// Has the open file lost its last name (deleted while it was written)?
bool file_deleted(std::FILE* file);
