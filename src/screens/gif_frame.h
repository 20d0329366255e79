// One frame of an animated GIF, as the writer of a run's frames (gif.h)
// hands it to an encoder: the encoder of our own (gif_lzw.h), and giflib's
// where it is built (gif_giflib.h). Every frame draws a rectangle over the
// picture the ones before it left, which it does not clear.
#pragma once

#include <cstdint>
#include <vector>

// Pixels of a frame's rectangle at an offset into it (y * width + x).
struct tgif_span {
    uint32_t at;
    uint32_t length;
};

struct tgif_frame {
    int x, y, width, height;  // the rectangle, in pixels
    int transparent;          // the index that leaves a pixel as it was, or -1
    long long delay;          // centiseconds until the next frame
    // The rectangle's pixels as spans in order, apart, and their pixels one
    // span after another: a colour index (0..15), or gif_unchanged with the
    // colour of a pixel that the frame does not change, which an encoder may
    // write as the transparent index. Every pixel between the spans is
    // transparent: with transparent -1 they cover the whole rectangle.
    std::vector<tgif_span> spans;
    std::vector<unsigned char> pixels;
};
constexpr unsigned char gif_unchanged = 16;

// A GIF's delay is 16 bits: a longer one is written as frames of this
// much, the later ones drawing nothing.
constexpr long long gif_longest_delay = 65535;

// The frame's rectangle row after row, into rows (width * height): the
// spans' pixels put in place, each unchanged one as the transparent index
// (where there is one), and the transparent index between them.
void gif_frame_rows(const tgif_frame& frame, std::vector<unsigned char>& rows);
