// How the matcher sees: the difference between a drawing and the picture
// as a person sees it from a little away, drawing and picture blurred alike
// (a Gaussian of view_sigma pixels, in linear light, where light adds up),
// and split as SSIM splits it: into the difference of local means (over
// SSIM's window) and the local variance of the difference. For either part
// the sum over pixels is <D, K D>, D the drawing less the picture and K a
// kernel built from the blur and the window; here are the kernels, what they
// make of each glyph of a font, and how much the second part weighs against
// the first in each cell.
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

// A kernel as a sum of separable terms, weight * taps(x) * taps(y), 2r + 1 taps each.
struct tkernel {
    std::vector<float> weight;
    std::vector<std::vector<float>> taps;
};

// The local means' part, and the local variance's.
constexpr int view_parts = 2;

// The glyphs the matcher may choose among, and what the parts' kernels make of them.
struct tglyphs {
    int count;  // glyphs
    int lanes;  // count rounded up to 8, for vector loops
    std::vector<int> code;
    int cw, ch, n;            // a cell's pixels
    int r, ww, wh;            // the kernels' reach; the window they spread a cell over
    std::vector<float> mask;  // [pixel][lane]: 1 where the glyph is lit
    struct tpart {
        tkernel kernel;
        std::vector<float> field;  // [glyph][window pixel]: K M, of the glyph's lit pixels; glyph count: K B, the whole cell
        std::vector<float> self;   // [lane]: <M, K M>
        std::vector<float> cross;  // [lane]: <M, K B>
        float box;                 // <B, K B>
    } part[view_parts];
};

// The glyphs of a set, each once (glyphs of the same pixels, those the font
// lacks and those ANSI art cannot hold left out; the blank always in), for
// the font's cells.
tglyphs view_glyphs(const tfont& font, tglyph_set set);
// K of a patch of cw x ch values into the window around it (rows: room to work).
void view_spread(const tglyphs& t, const tkernel& k, const float* patch, float* window, std::vector<float>& rows);

// An image as three planes of floats.
struct tplanes {
    int width, height;
    std::vector<float> c[3];
};
tplanes planes_like(int width, int height);

// How much the variance part weighs against the means part in each cell of
// the picture (linear RGB, 80 x 25 cells of the glyphs' size): SSIM's
// weights of the two near the picture as seen, in grey levels, as they are
// (the matcher scales and bounds them).
std::vector<float> view_variance(const tplanes& picture, const tglyphs& t);
