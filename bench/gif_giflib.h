// giflib's GIF encoder behind the same calls as the encoder of our own
// (gif_lzw.h), for gif_bench to weigh the two: each unchanged pixel of a
// frame written as its transparent index, where there is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif_frame.h"

struct GifFileType;

struct gif_giflib {
    std::string out;    // bytes made and not yet taken
    GifFileType* file;  // null once it failed, or ended
    int error;          // giflib's error code of the call that failed, or 0
    std::vector<unsigned char> rows;  // of the frame being written
};

// As gif_lzw_start, _frame and _end; each false once giflib has failed (out
// of memory), with its reason from gif_giflib_error. Every call after that
// does nothing.
bool gif_giflib_start(gif_giflib& e, int width, int height, const uint32_t palette[16]);
bool gif_giflib_frame(gif_giflib& e, const tgif_frame& frame);
bool gif_giflib_end(gif_giflib& e);
const char* gif_giflib_error(const gif_giflib& e);
