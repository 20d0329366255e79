// The file calls of platform.h as the disk does them (disk.cpp),
// written once over the machine layer's plain calls (files.h). files_disk.cpp
// makes them the sys_ calls of every backend but the virtual one, whose own
// versions put a replay's overlay in front of them (overlay.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The recorder's file_create_new, file_remove and file_deleted are the
// machine layer's own.
#include "files.h"

int disk_file_kind(const char* path);
// A regular file is read under its shared lock, so that no save rewrites it
// in place meanwhile; where one holds it all the time it is waited for (a
// few seconds), it is not opened.
int disk_open_file(const char* path);
// The same for a name in the system's own spelling, as the tools take it,
// into *file, with a device, FIFO or pipe opened as it is: a result
// (result_busy for the lock).
int disk_open_named(const std::string& name, int* file);
int disk_read_file(int file, char* bytes, int cap);
void disk_close_file(int file);
int disk_replace_file(const char* path, const char* data, int n);

// What disk_replace_file would refuse at once, before it writes anything:
// a device, FIFO or socket (result_not_regular), a folder, a folder that
// is not there. 0 when it would go ahead; it may still fail on its way.
int disk_replace_refusal(const char* path);

// The same two for a name in the system's own spelling, as the tools take
// it from their command line: not glyph bytes to be spelled first. Unless
// the bytes are a page file (page), there is no rewrite in place (nor a
// journal): a file with other hard links gets a new file under this name,
// and a folder that may not be written is refused, as a stream's.
int disk_replace_named(const std::string& name, const char* data, int n, bool page);
int disk_replace_refusal_named(const std::string& name);

// A journal that a look at a file found and ignored (it is left as it is),
// and why: "it is another user's", "it is a symbolic link", ...
struct disk_ignored {
    std::string path;  // in the system's own spelling
    const char* why;
};
// sys_recover_file as the disk does it, for a name as the system holds it
// (glyph bytes) and for one in the system's own spelling (the tools'), which
// tells the journals ignored too.
int disk_recover_file(const char* path, int choice);
int disk_recover_named(const std::string& name, int choice, std::vector<disk_ignored>* ignored);
// What disk_recover_file would give for choice, changing nothing: the same
// result, with the page chosen in *page where it would put one in place.
int disk_recover_look(const char* path, int choice, std::string* page);

// A tool's output (dweller-page's): a device, a FIFO or a pipe that name
// stands for (also through /dev/stdout) gets the n bytes written as they
// are, and anything else is replaced as disk_replace_named does. A terminal
// is refused (result_terminal): a page's bytes are not text for it. A result.
int disk_write_output_named(const std::string& name, const char* data, int n, bool page);

// A new file written a piece at a time, as its bytes are made, that takes the
// place of the file at path only once it is whole (disk_stream_finish): the
// atomic replace of disk_replace_file, with no more than a piece in memory.
// The old file's permission bits are kept, symbolic links are followed to
// the file they name, and a failed or abandoned stream, or a process killed
// midway, leaves the old file as it was and nothing beside it (where the
// system cannot make an unnamed file, the next replace of the same file
// removes what a killed one left). Unlike disk_replace_file there is no
// rewrite in place: a file with other hard links gets a new file under this
// name (the other names keep the old one), and a folder that may not be
// written is refused. A device, FIFO or socket is written as it is, each
// piece as it comes (a terminal, a pipe). path is spelled as the system
// spells names (as a command line gives it), not in glyph bytes.
struct disk_stream;

// Opens the stream into *stream: a result (a folder, a file that may not be
// written, a folder not there... leave *stream null).
int disk_stream_open(const char* path, disk_stream** stream);
// Writes n bytes at the end; a result (after a failure, only abandon it).
int disk_stream_write(disk_stream* s, const char* data, size_t n);
// Syncs the file and puts it in place; 0, or an error code with the old file
// as it was and nothing left behind. Ends s.
int disk_stream_finish(disk_stream* s);
// Leaves the old file as it was and removes what s wrote. Ends s.
void disk_stream_abandon(disk_stream* s);
