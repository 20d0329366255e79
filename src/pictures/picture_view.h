// How the matcher's last step and the score see a page from a little away
// (picture_seen.h): the glyphs it may choose among, the blur and SSIM's
// window, and the filters they are made of.
#pragma once

#include <vector>

#include "picture.h"

// The blur that stands for seeing from a little away (pixels, in linear
// light), SSIM's window, and the grey level's weights of linear sRGB's
// channels, taken back to sRGB.
constexpr double view_sigma = 2.0, ssim_sigma = 1.5;
constexpr float view_luma[3] = {0.2126f, 0.7152f, 0.0722f};

// Normalised Gaussian taps, 2r + 1 of them, step pixels apart.
std::vector<float> view_gaussian(double sigma, int r, int step = 1);
// i mirrored into 0..n - 1 at the edges, as the blurs are: -1 is 0, n is n - 1.
int view_mirror(int i, int n);
// A plane filtered by taps across and down, its edges mirrored.
std::vector<float> view_filter(const std::vector<float>& in, int width, int height, const std::vector<float>& taps);

// The glyphs the matcher may choose among.
struct tglyphs {
    int count;  // glyphs
    int lanes;  // count rounded up to 8, for vector loops
    std::vector<int> code;
    int cw, ch, n;            // a cell's pixels
    std::vector<float> mask;  // [pixel][lane]: 1 where the glyph is lit
};

// The glyphs of a set, each once (glyphs of the same pixels, those the font
// lacks and those ANSI art cannot hold left out; the blank always in, first),
// for the font's cells.
tglyphs view_glyphs(const tfont& font, tglyph_set set);

// An image as three planes of floats.
struct tplanes {
    int width, height;
    std::vector<float> c[3];
};
tplanes planes_like(int width, int height);
