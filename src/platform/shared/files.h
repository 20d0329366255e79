// The plain file calls of the system the program runs on (files_posix.cpp,
// files_win32.cpp), each one system call or nearly: what saving (disk.cpp)
// is written over, and the recorder's file. Paths are spelled as filename.h
// spells them; a call that can fail gives a result (result.h): 0, or the
// system's number for what went wrong.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a name (through symbolic links with follow) or an open file is.
struct tfs_info {
    int kind;                // sys_file_missing (nothing by that name), _regular, _directory or _special
    uint64_t device, inode;  // which file: device and inode, or volume and file index
    uint64_t size;
    uint64_t changed;       // when its contents or status last changed, which no one can set back (ns, 100 ns)
    uint32_t links;         // its names
    uint32_t mode;          // permission bits (POSIX), attributes (Windows)
    uint32_t owner, group;  // (POSIX)
    bool ours;              // owned by the user the program runs as
    // Someone but the user and the system may write it, or make, remove or
    // rename names in it (a folder): by its owner, its mode or its access list.
    bool shared;
    bool sticky;    // a folder whose names only their owners may remove or rename (POSIX)
    bool terminal;  // a terminal or a console (fs_info only)
};
int fs_look(const std::string& path, bool follow, tfs_info* info);
// The file a save of name replaces: what symbolic links name (POSIX), the name itself (Windows).
int fs_target(const std::string& name, std::string* target);
#ifdef _WIN32
constexpr char fs_slashes[] = "\\/", fs_slash[] = "\\";  // what ends a folder's part of a path; what joins one
typedef intptr_t tfs_file;                               // an open file: a handle, or a descriptor
#else
constexpr char fs_slashes[] = "/", fs_slash[] = "/";
typedef int tfs_file;
#endif

constexpr tfs_file fs_none = -1;
enum {
    fs_reading = 1,
    fs_writing = 2,
    fs_new = 4,       // made, only if the name is free: the user's alone (POSIX), no one else's while open (Windows)
    fs_no_link = 8,   // not through a symbolic link
    fs_hidden = 16,   // a new file hidden in listings (Windows; elsewhere the name's dot does it)
    fs_held = 32,     // kept from other writers while open (Windows; elsewhere fs_lock does it)
    fs_waiting = 64,  // a device or FIFO opened as it would be, waiting for its other end
};
int fs_open(const std::string& path, int how, tfs_file* file);
int fs_info(tfs_file file, tfs_info* info);
// Reads up to n bytes at offset at (at < 0: on from the last read), *got of them.
int fs_read(tfs_file file, char* bytes, size_t n, int64_t at, size_t* got);
// Writes all n bytes at offset at (at < 0: on from the last write).
int fs_write(tfs_file file, const char* data, size_t n, int64_t at);
int fs_truncate(tfs_file file, uint64_t size);
int fs_sync(tfs_file file, bool wait = true);  // without wait, only on its way to the disk
int fs_close(tfs_file file);
// The file's lock, shared or exclusive, waited for at most ms milliseconds
// (0: only tried; a quit signal ends the wait); false if another held it all
// that time. Advisory on POSIX (flock's), where a file system without locks
// always gives it; on Windows it keeps others from writing (and, exclusive,
// from reading) the file.
enum { fs_shared, fs_exclusive };
bool fs_lock(tfs_file file, int how, int ms);

int fs_rename(const std::string& from, const std::string& to);
void fs_unlink(const std::string& path);
int fs_sync_folder(const std::string& folder);  // its names made durable ("": the working folder)
// Would the file at path (info) take a write, or its folder a new file (no info)?
int fs_may_write(const std::string& path, const tfs_info* info);
// The user's own folder for the program's state, made if make and need be; "" if there is none.
std::string fs_state_folder(bool make);

// The new file of a save while it is written, locked: without a name until
// it is whole (unnamed) where the system can do that, else under a temporary
// name beside the target that only saves of it use.
struct tfs_new {
    tfs_file file;
    bool unnamed;
    std::string name;
};
int fs_make_new(const std::string& target, const tfs_info* old, tfs_new* f);  // with old's attributes (Windows)
// Gives an unnamed f the target's name if it is free, else a temporary one,
// and *lock a second descriptor that keeps f's lock once it is closed (fs_none on Windows).
int fs_name_new(tfs_new* f, const std::string& target, tfs_file* lock);
void fs_temporaries(const std::string& target, std::vector<std::string>* paths);  // all such names of target
int fs_set_mode(tfs_file file, const tfs_info* old);  // old's owner and permission bits, or a new file's

// The system's numbers for the errors saving gives itself (results, as
// result.h has them).
extern const int fs_error_no_name, fs_error_no_folder, fs_error_folder, fs_error_denied, fs_error_not_permitted,
    fs_error_exists, fs_error_too_large, fs_error_io, fs_error_link;  // fs_error_link: fs_no_link met a link

// Opens a new file at path, named as the command line names it, for writing
// bytes as they are (no line break translation), into *file: a result, with
// result_exists when a file (or a link) is there already, which is left
// untouched. The recorder's (--record).
int file_create_new(const char* path, std::FILE** file);
// Removes the file that file_create_new made at path (a recording that could
// not even take its first line).
void file_remove(const char* path);
// Has the open file lost its last name (deleted while it was written)?
bool file_deleted(std::FILE* file);
