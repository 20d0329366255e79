// The journal of a save that rewrites a file in place (disk.cpp): the file's
// old bytes and its new ones, in a file of their own that is whole and on
// disk before the first byte of the file changes, and removed once the new
// bytes are. Whatever cut such a save off, the next look at the file can tell
// from the journal what it had done: nothing yet (the file is the old one),
// all of it (the new one), or part (a mix of the two, which the old bytes
// then replace). The format is the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// No journal is larger than a page is read (64 MiB): a rewrite whose journal
// would be is refused, and a larger file is never taken for a journal, nor read.
constexpr uint32_t journal_limit = 64 << 20;

// A journal as read back: which file it is about (device and inode, or a
// volume and file index, and its change time when the journal was written:
// old_bytes.size() was its size then) and both of its contents.
struct tjournal {
    uint64_t device;
    uint64_t inode;
    uint64_t changed;
    std::string old_bytes;
    std::string new_bytes;
};

// The journal's head, for a rewrite of the file (device, inode, last changed
// at changed) from old_bytes to the n bytes of data; the journal is the head,
// the old bytes and then the new ones.
std::string journal_head(uint64_t device, uint64_t inode, uint64_t changed, const std::string& old_bytes,
                         const char* data, size_t n);

// What a file that may be a journal holds (journal_read).
enum {
    journal_whole,    // a journal written to its end
    journal_cut,      // one whose writing was cut off (also an empty file): its save never began the rewrite
    journal_foreign,  // no journal of ours: left alone
};
int journal_read(const std::string& text, tjournal* j);

// What the journal of a rewrite says of the file's bytes now: the new bytes
// (sys_recover_finished: the rewrite was done), the old ones
// (sys_recover_undone: it had not begun), new bytes in part of it and old
// ones in the rest (sys_recover_torn), or none of those (sys_recover_none:
// the file has been changed since).
int journal_verdict(const tjournal& j, const std::string& now);
