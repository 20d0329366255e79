// The picture and a drawing of it as a person sees them from a little away,
// scored as the comparison with other tools scores them: both blurred alike
// (a Gaussian of 2 pixels in linear light), then the SSIM of their grey
// levels (0.2126 R + 0.7152 G + 0.0722 B of sRGB, in SSIM's Gaussian window
// of 1.5) and their CIEDE2000 colour difference, pixel by pixel. Kept up to
// date as cells change, so that the matcher can try a few drawings of a cell
// by the score itself: it sees what the quadratic error of picture_view.h
// cannot, that SSIM forgives a strong edge a little out of place far more
// than a faint one missing, and a plain wrong level far more than a step.
//
// The blur leaves nothing finer than 4 pixels to see, so both are taken on
// every step-th pixel across and down (the window's taps at those pixels):
// step 2 gives the same scores within a few thousandths, for a quarter of
// the work.
#pragma once

#include <vector>

#include "picture_view.h"

// A cell drawn: a glyph (an index into tglyphs) in two linear colours.
struct tdrawn {
    int glyph;
    float fg[3], bg[3];
};

// Everything on the scores' pixels (gw x gh of them), row after row.
struct tseen {
    int width, height;          // the picture's pixels
    int cw, ch;                 // a cell's
    int step;                   // the scores' pixels: every step-th across and down
    int gw, gh;                 // how many
    int reach;                  // the blur's taps each side, in pixels
    int window;                 // SSIM's window, in pixels each side: the score leaves out that much at the edges
    int taps;                   // its taps each side, in scores' pixels
    int bw, bh;                 // a cell's pixels blurred: the cell and reach around it
    bool colour;                // whether the CIEDE2000 difference is kept
    std::vector<float> window_taps;
    std::vector<float> field;   // [glyph][bh][bw]: the glyph's lit pixels blurred; [glyph count]: the whole cell
    // The picture: grey levels, their window means and means of squares;
    // for CIEDE2000, [pixel][6]: L*, a*, b*, C*, the hue's T and rotation sine.
    std::vector<float> x, mean_x, square_x, lab;
    // The drawing: blurred in linear light, its grey levels, their window
    // means, means of squares and of products with the picture's; SSIM and
    // the CIEDE2000 difference.
    std::vector<float> linear[3], y, mean_y, square_y, product, ssim, difference;
    std::vector<float> work;    // room for seen_try
};

// How a look is taken.
struct tlook {
    int step = 2;                           // the scores' pixels: every step-th across and down
    int threads = 1;                        // they share the work in a fixed way: the same for any number
    double sigma = view_sigma;              // the blur (from a little away; less, nearer)
    const tplanes* picture_seen = nullptr;  // the picture blurred so already (with step 1), or none
    bool colour = true;                     // the CIEDE2000 difference too; without, it stays 0
};

// Sets up the picture (linear planes of its pixels), the glyphs' blurred
// shapes, and the drawing (linear planes) as it stands.
void seen_start(tseen& s, const tplanes& picture, const tglyphs& t, const tplanes& drawing, const tlook& look = {});

// For each of count (at most seen_lanes) drawings of cell (cx, cy), drawn
// now as was: how much the sum of 1 - SSIM (loss[i]) and the sum of the
// CIEDE2000 difference (difference[i]) over the scores' pixels would change.
// A thread trying or drawing cells whose reach (see seen_apart) does not
// meet another's gives each a room of its own (s.work without).
constexpr int seen_lanes = 16;
void seen_try(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count, double* loss,
              double* difference, std::vector<float>* room = nullptr);
// Which of count drawings of cell (cx, cy), drawn now as was, lowers the
// sum of 1 - SSIM plus balance times the CIEDE2000 difference the most:
// its index, or -1 when none lowers it by seen_least_gain.
constexpr double seen_least_gain = 1e-3;
int seen_best(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count, double balance);
// Draws cell (cx, cy) anew, as was becomes now.
void seen_draw(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn& now, std::vector<float>* room = nullptr);
// Draws cell (cx, cy) as the drawing in lane (0..count - 1) of the last
// seen_try of it in room: what that try worked out, kept, without working
// it out again.
void seen_take(tseen& s, int cx, int cy, int lane, std::vector<float>* room = nullptr);
// How many cells apart across and down two cells must be for what a change
// of one reads and writes to stay clear of the other's: the blur's reach
// and SSIM's window on either side of each.
void seen_apart(const tseen& s, int* across, int* down);

// The means of SSIM and of the CIEDE2000 difference over the scores'
// pixels, and the sums behind them.
struct tseen_score {
    double ssim, difference;
    double loss_sum, difference_sum;
};
tseen_score seen_score(const tseen& s);
