// The GIF encoder of our own: the file and its LZW compression, in plain
// C++, for the builds that have no giflib (the browser's). A long run of one
// colour, as a frame's unchanged pixels are, costs a step per code rather
// than per pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif_frame.h"

struct gif_lzw {
    std::string out;                // bytes made and not yet taken
    // The string table of the frame being compressed: the code that each
    // code followed by each colour makes, 0 for none (no code is followed
    // to a root), and for each colour the codes of its runs, 1 long and on.
    std::vector<uint16_t> next;     // 4096 * 16
    std::vector<uint16_t> runs;     // 16 * 4096
    int run_length[16];             // the longest run of each colour in the table
    int codes;                      // codes in the table
    int width;                      // bits a code
    uint64_t bits;                  // bits made, not yet whole bytes
    int bit_count;
    std::string data;               // the frame's codes, before they are cut into sub-blocks
    std::string tried;              // a frame written one way, while it is tried another
};

// Starts a GIF of width by height pixels in e.out, with the 16 colours of
// palette (0xRRGGBB), played over and over. Every call appends to e.out,
// which the caller takes away (writes to its file and clears) as it likes.
void gif_lzw_start(gif_lzw& e, int width, int height, const uint32_t palette[16]);
void gif_lzw_frame(gif_lzw& e, const tgif_frame& frame);
void gif_lzw_end(gif_lzw& e);
