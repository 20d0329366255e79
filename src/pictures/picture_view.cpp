// How the score sees (picture_view.h): the glyphs, the Gaussian taps and the
// mirrored filter.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture_view.h"

namespace {

bool lit(const tfont& font, int g, int x, int y)
{
    // Glyphs lie one after another, row by row from the top, and each row's highest bit is its
    // leftmost pixel: x = 9 reads the row's second byte with mask 0x40.
    const unsigned char* row = &font.glyphs[(static_cast<size_t>(g) * font.height + y) * font.row_bytes];
    return row[x / 8] & (0x80 >> (x % 8));
}

// The glyphs a set allows, each once: glyphs of the same pixels (the blanks
// 0 and 255 as 32) and those the font lacks are left out, and so are those
// that ANSI art cannot hold. The blank, 32, is always there, first.
std::vector<int> glyph_codes(const tfont& font, tglyph_set set)
{
    static const int blocks[] = {32, 219, 220, 223, 221, 222};
    static const int shades[] = {176, 177, 178};
    std::vector<int> wanted;
    if (set == glyphs_all) {
        for (int g = 0; g < 256; g++)
            if (g != 7 && g != 8 && g != 9 && g != 10 && g != 13 && g != 26 && g != 27)
                wanted.push_back(g);
        // The first of several equal glyphs is the one kept below, so 32 must lead for the blanks
        // 0 and 255 to fall to it. The others stay in ascending order, which settles equal glyphs
        // in favour of the lowest code.
        std::stable_partition(wanted.begin(), wanted.end(), [](int g) { return g == 32; });
    } else {
        wanted.assign(std::begin(blocks), std::end(blocks));
        if (set == glyphs_shades)
            wanted.insert(wanted.end(), std::begin(shades), std::end(shades));
    }
    const size_t bytes = static_cast<size_t>(font.height) * font.row_bytes;
    std::vector<int> codes;
    for (int g : wanted) {
        // 32 passes even when the font lacks it, so the list is never empty.
        if (!font.have[g] && g != 32)
            continue;
        const unsigned char* bits = &font.glyphs[static_cast<size_t>(g) * bytes];
        bool same = false;
        for (int c : codes)
            same = same || std::memcmp(bits, &font.glyphs[static_cast<size_t>(c) * bytes], bytes) == 0;
        if (!same)
            codes.push_back(g);
    }
    return codes;
}

}  // namespace

std::vector<float> view_gaussian(double sigma, int r, int step)
{
    std::vector<float> g;
    double sum = 0;
    // Summing these same taps first makes them add up to 1, so filtering leaves a flat plane at
    // its level, whatever r cuts off. With step 2 and sigma 2, the tap at k = 1 weighs exp(-4 /
    // 8), about 0.61 of the middle one before the division.
    for (int k = -r; k <= r; k++)
        sum += std::exp(-(k * step) * (k * step) / (2 * sigma * sigma));
    for (int k = -r; k <= r; k++)
        g.push_back(static_cast<float>(std::exp(-(k * step) * (k * step) / (2 * sigma * sigma)) / sum));
    return g;
}

int view_mirror(int i, int n)
{
    // The edge pixel itself is repeated: with n = 5, -2 gives 1 and 6 gives 3. It reflects once
    // only; an index still outside after that is held at the far edge, so planes narrower than the
    // taps stay in bounds (n = 2, i = -4 gives 1).
    return i < 0 ? std::min(-i - 1, n - 1) : i >= n ? std::max(2 * n - i - 1, 0) : i;
}

std::vector<float> view_filter(const std::vector<float>& in, int width, int height, const std::vector<float>& g)
{
    const int r = static_cast<int>(g.size() / 2);
    std::vector<float> across(in.size(), 0.0f), out(in.size(), 0.0f);
    for (int y = 0; y < height; y++) {
        const float* row = &in[static_cast<size_t>(y) * width];
        float* o = &across[static_cast<size_t>(y) * width];
        // Only columns whose taps cross an edge pay for mirroring. When width is 2r or less that
        // is every column, and the loop below has none left, so no column is summed twice.
        for (int x = 0; x < width; x++)
            if (x < r || x >= width - r)
                for (int k = -r; k <= r; k++)
                    o[x] += g[k + r] * row[view_mirror(x + k, width)];
        for (int k = -r; k <= r; k++)
            for (int x = r; x < width - r; x++)
                o[x] += g[k + r] * row[x + k];
    }
    // Rows come second because each one needs finished rows of across up to r above and below it.
    for (int y = 0; y < height; y++) {
        float* o = &out[static_cast<size_t>(y) * width];
        for (int k = -r; k <= r; k++) {
            const float* row = &across[static_cast<size_t>(view_mirror(y + k, height)) * width];
            for (int x = 0; x < width; x++)
                o[x] += g[k + r] * row[x];
        }
    }
    return out;
}

std::vector<float> view_filter_every(const std::vector<float>& in, int width, int height, const std::vector<float>& g,
                                     int step)
{
    // As view_filter, each sum in the same order, taken only where it is kept.
    const int r = static_cast<int>(g.size() / 2);
    // Rounded up, since column 0 is always kept: width 9 with step 2 keeps columns 0, 2, 4, 6 and
    // 8, five of them.
    const int gw = (width + step - 1) / step, gh = (height + step - 1) / step;
    // across is thinned in width only; the pass down still needs the rows between the kept ones.
    std::vector<float> across(static_cast<size_t>(height) * gw, 0.0f), out(static_cast<size_t>(gw) * gh, 0.0f);
    for (int y = 0; y < height; y++) {
        const float* row = &in[static_cast<size_t>(y) * width];
        float* o = &across[static_cast<size_t>(y) * gw];
        for (int u = 0; u < gw; u++) {
            const int x = u * step;
            if (x >= r && x + r < width)
                for (int k = -r; k <= r; k++)
                    o[u] += g[k + r] * row[x + k];
            else
                for (int k = -r; k <= r; k++)
                    o[u] += g[k + r] * row[view_mirror(x + k, width)];
        }
    }
    for (int v = 0; v < gh; v++) {
        float* o = &out[static_cast<size_t>(v) * gw];
        for (int k = -r; k <= r; k++) {
            // The mirroring is done in full rows, before any thinning down, hence v * step and
            // height rather than v and gh.
            const float* row = &across[static_cast<size_t>(view_mirror(v * step + k, height)) * gw];
            for (int u = 0; u < gw; u++)
                o[u] += g[k + r] * row[u];
        }
    }
    return out;
}

tglyphs view_glyphs(const tfont& font, tglyph_set set)
{
    tglyphs t;
    t.code = glyph_codes(font, set);
    t.count = static_cast<int>(t.code.size());
    // 13 glyphs take 16 lanes; the spare ones keep a mask of 0 and have no entry in code.
    t.lanes = (t.count + 7) / 8 * 8;
    t.cw = font.width;
    t.ch = font.height;
    t.n = t.cw * t.ch;
    t.mask.assign(static_cast<size_t>(t.n) * t.lanes, 0.0f);
    // The lanes of one pixel lie side by side, so a loop can take a pixel for all glyphs at once.
    // Code 32 is left unlit whatever the font draws for it.
    for (int i = 0; i < t.count; i++)
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++)
                t.mask[static_cast<size_t>(y * t.cw + x) * t.lanes + i] = t.code[i] != 32 && lit(font, t.code[i], x, y);
    return t;
}

tplanes planes_like(int width, int height)
{
    tplanes p{width, height, {}};
    for (auto& plane : p.c)
        plane.assign(static_cast<size_t>(width) * height, 0.0f);
    return p;
}
