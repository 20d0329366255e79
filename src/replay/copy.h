// A copy of a whole scripted run at one of its pauses: the program's fiber
// (its stack and registers) and every global the program and its run keep:
// the screen, the random generator, what is left of a typed line, the
// virtual console's clock and keys read ahead, the saves kept in the
// overlay. Put back, the run goes on from that moment exactly as it went on
// from it the first time. The watcher seeks from such copies.
//
// The stack and the screen are kept in pages shared with the copy taken
// before it where they are the same (the game record changes little between
// two copies), and each page kept as runs of equal words where that is
// smaller (a game record is mostly empty lists and grids of -1), so that many
// copies of a long run take little memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "overlay.h"
#include "readline.h"
#include "screen.h"
#include "virtual.h"

// One page of bytes, as they are or as runs of equal 8-byte words.
struct tpage_bytes {
    size_t size;                  // bytes
    bool runs;                    // words holds (count, word) pairs
    std::vector<uint64_t> words;  // the bytes, padded to whole words
};

// Bytes kept as pages, each shared by every copy that has it.
struct tpaged {
    size_t size;
    std::vector<std::shared_ptr<const tpage_bytes>> pages;
};

struct trun_copy {
    tpaged stack;
    std::vector<unsigned char> registers;
    tpaged screen;
    uint32_t rand;
    treadline line;
    vt_state script;
    toverlay_files files;
};

// Can runs be copied here (fiber_copyable)?
bool run_copyable();
// Copies the paused run into copy, sharing the stack's pages that are the
// same as like's (the copy taken before it, or null).
void run_copy(trun_copy& copy, const trun_copy* like);
// Puts a copy back: the run is paused where it was copied.
void run_restore(const trun_copy& copy);
// The bytes of its own that a copy holds: its pages not shared with like.
size_t run_copy_bytes(const trun_copy& copy, const trun_copy* like);
