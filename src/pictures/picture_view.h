// How the matcher's last step and the score see a page from a little away
// (picture_seen.h): the glyphs it may choose among, the blur and SSIM's
// window, and the filters they are made of.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "picture.h"

// The blur that stands for seeing from a little away (pixels, in linear
// light), SSIM's window, and the grey level's weights of linear sRGB's
// channels, taken back to sRGB.
constexpr double view_sigma = 2.0, ssim_sigma = 1.5;
constexpr float view_luma[3] = {0.2126f, 0.7152f, 0.0722f};

// CIELAB (D65) of linear sRGB, clamped to 0..1: its cube root as a
// polynomial in the fourth root (least squares on its range: within 2e-5),
// so that loops over many colours stay vector code.
inline float view_lab_f(float t)
{
    const float u = std::sqrt(std::sqrt(std::max(t, 0.0f)));
    const float p = -0.0152659272f +
                    u * (0.511720148f + u * (0.831210486f + u * (-0.524559705f + u * (0.251774107f + u * -0.0548817815f))));
    return t > 216.0f / 24389.0f ? p : (24389.0f / 27.0f * t + 16.0f) / 116.0f;
}

inline void view_lab(float r, float g, float b, float& l, float& a, float& bb)
{
    r = std::min(std::max(r, 0.0f), 1.0f);
    g = std::min(std::max(g, 0.0f), 1.0f);
    b = std::min(std::max(b, 0.0f), 1.0f);
    const float fx = view_lab_f((0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f);
    const float fy = view_lab_f(0.2126729f * r + 0.7151522f * g + 0.0721750f * b);
    const float fz = view_lab_f((0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f);
    l = 116 * fy - 16;
    a = 500 * (fx - fy);
    bb = 200 * (fy - fz);
}

// Normalised Gaussian taps, 2r + 1 of them, step pixels apart.
std::vector<float> view_gaussian(double sigma, int r, int step = 1);
// i mirrored into 0..n - 1 at the edges, as the blurs are: -1 is 0, n is n - 1.
int view_mirror(int i, int n);
// A plane filtered by taps across and down, its edges mirrored.
std::vector<float> view_filter(const std::vector<float>& in, int width, int height, const std::vector<float>& taps);
// The same, kept only on every step-th pixel across and down (as many as
// (width + step - 1) / step by (height + step - 1) / step), and worked out
// only there.
std::vector<float> view_filter_every(const std::vector<float>& in, int width, int height, const std::vector<float>& taps,
                                     int step);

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
