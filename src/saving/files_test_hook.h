// Test hook of the file writer (disk.cpp), for tests only: makes one step of
// the next sys_replace_file calls fail, to show that a failure midway leaves
// the old file as it was and no temporary file behind. Only the tests' build
// of the writer has it (DWELLER_FILES_TEST_HOOK); the programs' has no hook
// at all.
#pragma once

// The steps of one sys_replace_file call, or of one stream from
// disk_stream_open to disk_stream_finish, are counted from 1: creating the
// temporary file, each write of at most files_chunk bytes (of a stream:
// files_stream_chunk), setting its mode, syncing it, closing it and renaming
// it over the target. A save in place (a file with other hard links, or in a
// folder that may not be written) counts opening the file, each write,
// cutting it to length, syncing and closing; a failure with EACCES or EPERM
// to create the temporary file for an existing one stands for such a folder,
// and the steps in place follow. Step files_fail_at of every call fails with
// files_fail_errno; 0 (the default) is off.
extern int files_fail_at;
extern int files_fail_errno;
// How long (ms) saves and looks wait for the lock of a file that another
// holds; the programs wait 5 seconds.
extern int files_lock_wait;

// The writer writes a file in pieces of this size, one step each.
constexpr int files_chunk = 4096;
// A stream writes what it is given in pieces of this size, one step each.
constexpr int files_stream_chunk = 1 << 20;
