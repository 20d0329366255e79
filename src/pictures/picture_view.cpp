// How the matcher sees (picture_view.h): the kernels of the error's two
// parts, built out of the blur and SSIM's window themselves, what they make
// of each glyph, and SSIM's weights of the parts cell by cell.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture_view.h"

namespace {

constexpr double ssim_c1 = 0.01 * 0.01;  // its constants, for grey levels 0..1
constexpr double ssim_c2 = 0.03 * 0.03;
constexpr int blur_reach = 5, window_reach = 3;  // taps each side of the blur and the window

bool lit(const tfont& font, int g, int x, int y)
{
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
        std::stable_partition(wanted.begin(), wanted.end(), [](int g) { return g == 32; });
    } else {
        wanted.assign(std::begin(blocks), std::end(blocks));
        if (set == glyphs_shades)
            wanted.insert(wanted.end(), std::begin(shades), std::end(shades));
    }
    const size_t bytes = static_cast<size_t>(font.height) * font.row_bytes;
    std::vector<int> codes;
    for (int g : wanted) {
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

std::vector<float> convolve(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out(a.size() + b.size() - 1, 0.0f);
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b.size(); j++)
            out[i + j] += a[i] * b[j];
    return out;
}

// Taps of an odd count padded with zeros to 2r + 1.
std::vector<float> centred(const std::vector<float>& taps, int r)
{
    std::vector<float> out(2 * r + 1, 0.0f);
    std::copy(taps.begin(), taps.end(), out.begin() + (r - static_cast<int>(taps.size() / 2)));
    return out;
}

// A Gaussian blur of one plane, the edges mirrored.
std::vector<float> blur(const std::vector<float>& in, int width, int height, double sigma)
{
    return view_filter(in, width, height, view_gaussian(sigma, static_cast<int>(std::ceil(3 * sigma))));
}

}  // namespace

std::vector<float> view_gaussian(double sigma, int r, int step)
{
    std::vector<float> g;
    double sum = 0;
    for (int k = -r; k <= r; k++)
        sum += std::exp(-(k * step) * (k * step) / (2 * sigma * sigma));
    for (int k = -r; k <= r; k++)
        g.push_back(static_cast<float>(std::exp(-(k * step) * (k * step) / (2 * sigma * sigma)) / sum));
    return g;
}

int view_mirror(int i, int n)
{
    return i < 0 ? std::min(-i - 1, n - 1) : i >= n ? std::max(2 * n - i - 1, 0) : i;
}

std::vector<float> view_filter(const std::vector<float>& in, int width, int height, const std::vector<float>& g)
{
    const int r = static_cast<int>(g.size() / 2);
    std::vector<float> across(in.size(), 0.0f), out(in.size(), 0.0f);
    for (int y = 0; y < height; y++) {
        const float* row = &in[static_cast<size_t>(y) * width];
        float* o = &across[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; x++)
            if (x < r || x >= width - r)
                for (int k = -r; k <= r; k++)
                    o[x] += g[k + r] * row[view_mirror(x + k, width)];
        for (int k = -r; k <= r; k++)
            for (int x = r; x < width - r; x++)
                o[x] += g[k + r] * row[x + k];
    }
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

void view_spread(const tglyphs& t, const tkernel& k, const float* patch, float* window, std::vector<float>& rows)
{
    std::fill(window, window + static_cast<size_t>(t.ww) * t.wh, 0.0f);
    rows.resize(static_cast<size_t>(t.ch) * t.ww);
    for (size_t term = 0; term < k.taps.size(); term++) {
        std::fill(rows.begin(), rows.end(), 0.0f);
        const float* taps = k.taps[term].data();
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                float v = k.weight[term] * patch[y * t.cw + x];
                float* out = &rows[static_cast<size_t>(y) * t.ww + x];
                for (int i = 0; i <= 2 * t.r; i++)
                    out[i] += v * taps[i];
            }
        for (int y = 0; y < t.ch; y++)
            for (int i = 0; i <= 2 * t.r; i++) {
                const float wt = taps[i];
                const float* __restrict in = &rows[static_cast<size_t>(y) * t.ww];
                float* __restrict out = &window[static_cast<size_t>(y + i) * t.ww];
                for (int x = 0; x < t.ww; x++)
                    out[x] += wt * in[x];
            }
    }
}

tglyphs view_glyphs(const tfont& font, tglyph_set set)
{
    tglyphs t;
    t.code = glyph_codes(font, set);
    t.count = static_cast<int>(t.code.size());
    t.lanes = (t.count + 7) / 8 * 8;
    t.cw = font.width;
    t.ch = font.height;
    t.n = t.cw * t.ch;
    // The blur applied twice, and the window's own correlation: built out of
    // the filters themselves, not sampled, so that both parts are sums of
    // squares for any weights, as they are in the continuous, and no pattern
    // of glyphs can look better than none.
    const std::vector<float> blur = view_gaussian(view_sigma, blur_reach), window_taps = view_gaussian(ssim_sigma, window_reach);
    const std::vector<float> seen = convolve(blur, blur), mean = convolve(convolve(window_taps, window_taps), seen);
    t.r = static_cast<int>(mean.size() / 2);
    t.ww = t.cw + 2 * t.r;
    t.wh = t.ch + 2 * t.r;
    t.part[0].kernel = {{1}, {mean}};
    t.part[1].kernel = {{1, -1}, {centred(seen, t.r), mean}};

    const size_t window = static_cast<size_t>(t.ww) * t.wh;
    t.mask.assign(static_cast<size_t>(t.n) * t.lanes, 0.0f);
    for (int i = 0; i < t.count; i++)
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++)
                t.mask[static_cast<size_t>(y * t.cw + x) * t.lanes + i] = t.code[i] != 32 && lit(font, t.code[i], x, y);
    std::vector<float> patch(t.n), rows;
    for (auto& part : t.part) {
        part.field.assign(window * (t.count + 1), 0.0f);
        for (int i = 0; i <= t.count; i++) {
            for (int p = 0; p < t.n; p++)
                patch[p] = i == t.count ? 1.0f : t.mask[static_cast<size_t>(p) * t.lanes + i];
            view_spread(t, part.kernel, patch.data(), &part.field[window * i], rows);
        }
        const float* box_field = &part.field[window * t.count];
        part.self.assign(t.lanes, 0.0f);
        part.cross.assign(t.lanes, 0.0f);
        part.box = 0;
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                size_t w = static_cast<size_t>(y + t.r) * t.ww + x + t.r;
                part.box += box_field[w];
                for (int i = 0; i < t.count; i++)
                    if (t.mask[static_cast<size_t>(y * t.cw + x) * t.lanes + i] != 0) {
                        part.self[i] += part.field[window * i + w];
                        part.cross[i] += box_field[w];
                    }
            }
    }
    return t;
}

tplanes planes_like(int width, int height)
{
    tplanes p{width, height, {}};
    for (auto& plane : p.c)
        plane.assign(static_cast<size_t>(width) * height, 0.0f);
    return p;
}

// The weight of each cell's variance part against its means part: SSIM's
// near the picture as seen, in grey levels (1 - SSIM is close to dmean^2 /
// (2 mean^2 + c1) plus dvariance / (2 variance + c2)).
std::vector<float> view_variance(const tplanes& target, const tglyphs& t)
{
    const int width = target.width, height = target.height;
    std::vector<float> seen[3];
    for (int c = 0; c < 3; c++)
        seen[c] = blur(target.c[c], width, height, view_sigma);
    std::vector<float> grey(seen[0].size()), square(seen[0].size());
    for (size_t i = 0; i < grey.size(); i++) {
        float v = 0;
        for (int c = 0; c < 3; c++)
            v += view_luma[c] * linear_to_srgb(seen[c][i]) / 255.0f;
        grey[i] = v;
        square[i] = v * v;
    }
    const std::vector<float> mean = blur(grey, width, height, ssim_sigma);
    const std::vector<float> mean_square = blur(square, width, height, ssim_sigma);
    std::vector<float> weights(static_cast<size_t>(screenw) * screenh);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            double sum = 0;
            for (int y = 0; y < t.ch; y++)
                for (int x = 0; x < t.cw; x++) {
                    size_t i = static_cast<size_t>(cy * t.ch + y) * width + cx * t.cw + x;
                    double m = mean[i], var = std::max(0.0, mean_square[i] - m * m);
                    sum += (2 * m * m + ssim_c1) / (2 * var + ssim_c2);
                }
            weights[static_cast<size_t>(cy) * screenw + cx] = static_cast<float>(sum / t.n);
        }
    return weights;
}

