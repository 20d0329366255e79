// The matcher: for each cell the glyph, foreground and background whose
// drawing looks most like the picture.
//
// "Looks like" is the difference a person sees from a little away: drawing
// and picture blurred alike (a Gaussian of view_sigma pixels, in linear
// light, where light adds up), measured along the cell's axes of perceived
// colour (CIEDE2000's lightness, chroma and hue around the picture's colour
// there, chroma and hue weighing less, as in grey-level SSIM), and split as
// SSIM splits it: into the difference of local means (over SSIM's window)
// and the local variance of the difference, the second weighing as much
// more than the first as SSIM weighs it near the picture: much more where
// the picture is flat and bright, where a pattern shows; little where it is
// dark, where the level is what shows.
//
// For either part the sum over pixels is <D, K D>, D the drawing less the
// picture and K a difference of Gaussians, so a cell's own share of the
// error is a quadratic in its two colours whose coefficients are, per glyph,
// numbers known once the font is (self, cross, box below) and the sums over
// the glyph's lit pixels of K(picture - the other cells' drawing). Every
// glyph and every pair of colours is tried for each cell at the cost of a
// few multiplications each, in loops over the glyphs that the compiler makes
// vector code of.
//
// With diffusion, what the cells drawn so far get wrong stays in running
// images of K(picture - drawing), and the next cells make up for it; then
// the page is gone over again, each cell chosen anew against its neighbours
// as they are, until hardly any changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "colors.h"
#include "picture.h"

namespace {

constexpr double view_sigma = 2.0;
constexpr double ssim_sigma = 1.5;       // SSIM's window
constexpr double ssim_c1 = 0.01 * 0.01;  // its constants, for grey levels 0..1
constexpr double ssim_c2 = 0.03 * 0.03;
constexpr int blur_reach = 5, window_reach = 3;  // taps each side of the blur and the window
// How much the local variance weighs against the local means: SSIM's
// weight of it, scaled, kept within bounds.
constexpr double variance_scale = 0.1, least_variance = 0.1, most_variance = 30;
constexpr float chroma_weight = 1 / 9.0f;  // chroma and hue against lightness
constexpr int max_passes = 4;
constexpr int max_lanes = 256;

// The search's loops in AVX2 too, where the processor has it (the program
// picks at start); without FMA, so that every processor finds the same page.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

bool lit(const tfont& font, int g, int x, int y)
{
    const unsigned char* row = &font.glyphs[(static_cast<size_t>(g) * font.height + y) * font.row_bytes];
    return row[x / 8] & (0x80 >> (x % 8));
}

// The glyphs a set allows, each once: glyphs of the same pixels (the blanks
// 0, 32 and 255 among them) and those the font lacks are left out, and so
// are those that ANSI art cannot hold.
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
        if (!font.have[32] && g == 32)
            same = false;  // the blank is always there, drawn or not
        if (!same)
            codes.push_back(g);
    }
    return codes;
}

std::vector<float> gaussian(double s, int r)
{
    std::vector<float> g;
    double sum = 0;
    for (int k = -r; k <= r; k++)
        sum += std::exp(-k * k / (2 * s * s));
    for (int k = -r; k <= r; k++)
        g.push_back(static_cast<float>(std::exp(-k * k / (2 * s * s)) / sum));
    return g;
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

// A kernel as a sum of separable terms, weight across(x) down(y), 2r + 1 taps.
struct tkernel {
    std::vector<float> weight;
    std::vector<std::vector<float>> taps;
};

// The error's parts: the local means' difference, K = G(m) G(m) with m the
// blur and SSIM's window together; and the local variance of the
// difference, K = G(s) G(s) - G(m) G(m) with s the blur alone. (Twice a
// Gaussian is a Gaussian of root 2 times its width.)
constexpr int parts = 2;

// The glyphs, and what the parts' kernels make of them.
struct tglyphs {
    int count;  // glyphs
    int lanes;  // count rounded up for vector loops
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
    } part[parts];
};

// K of a patch of cw x ch values into the window around it.
void spread(const tglyphs& t, const tkernel& k, const float* patch, float* window, std::vector<float>& rows)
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

tglyphs make_glyphs(const tfont& font, tglyph_set set)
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
    const std::vector<float> blur = gaussian(view_sigma, blur_reach), window_taps = gaussian(ssim_sigma, window_reach);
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
            spread(t, part.kernel, patch.data(), &part.field[window * i], rows);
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

// A cell's choice: a glyph (an index into tglyphs), foreground and background.
struct tchoice {
    int glyph = -1;
    int fg = 0, bg = 0;
    bool operator==(const tchoice&) const = default;
};

float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Everything one cell is chosen by: its axes of perceived colour (from
// linear RGB), each scaled by its weight; the weight of the variance part;
// and q, K(picture - the other cells' drawing) over its pixels along each
// axis, the parts weighed and added.
struct tcell {
    float axes[3][3];
    float variance;
    std::vector<float> q[3];
};

// The best glyph and colours for a cell. With fg and bg along the cell's
// axes and u = fg - bg, its share of the error is, less what does not
// depend on it,
//   box |bg|^2 + 2 cross bg.u + self |u|^2 - 2 bg.Q - 2 u.Q_M
// where self, cross and box are the parts' own, weighed and added, Q sums q
// over the cell and Q_M over the glyph's lit pixels.
// The best drawing of a cell, and the best of another glyph, with their
// shares of the error.
struct tpick {
    tchoice best, next;
    float best_error, next_error;
};

WIDE_VECTORS tpick choose(const tglyphs& t, const float palette[16][3], const tcell& cell, bool ice)
{
    const int lanes = t.lanes;
    alignas(32) float sums[3][max_lanes] = {}, self[max_lanes], cross[max_lanes], best[max_lanes];
    alignas(32) float best_pair[max_lanes] = {};  // the pair, as a float, to blend alike
    float total[3] = {0, 0, 0};
    for (int a = 0; a < 3; a++) {
        float* s = sums[a];
        for (int p = 0; p < t.n; p++) {
            const float v = cell.q[a][p];
            const float* m = &t.mask[static_cast<size_t>(p) * lanes];
            for (int g = 0; g < lanes; g++)
                s[g] += m[g] * v;
            total[a] += v;
        }
    }
    const float v = cell.variance;
    for (int g = 0; g < lanes; g++) {
        self[g] = t.part[0].self[g] + v * t.part[1].self[g];
        cross[g] = 2 * (t.part[0].cross[g] + v * t.part[1].cross[g]);
    }
    const float box = t.part[0].box + v * t.part[1].box;
    float colour[16][3];
    for (int i = 0; i < 16; i++)
        for (int a = 0; a < 3; a++)
            colour[i][a] = dot3(cell.axes[a], palette[i]);
    std::fill(best, best + lanes, std::numeric_limits<float>::max());
    const float* sx = sums[0];
    const float* sy = sums[1];
    const float* sz = sums[2];
    for (int b = 0; b < (ice ? 16 : 8); b++) {
        const float* bg = colour[b];
        const float gamma = box * dot3(bg, bg) - 2 * dot3(bg, total);
        for (int f = 0; f < 16; f++) {
            if (f == b)
                continue;
            const float u[3] = {colour[f][0] - bg[0], colour[f][1] - bg[1], colour[f][2] - bg[2]};
            const float uu = dot3(u, u), bu = dot3(bg, u);
            const float ux = -2 * u[0], uy = -2 * u[1], uz = -2 * u[2];
            const float pair = static_cast<float>(b * 16 + f);
            for (int g = 0; g < lanes; g++) {
                const float e = gamma + self[g] * uu + cross[g] * bu + ux * sx[g] + uy * sy[g] + uz * sz[g];
                // A blend, not a branch, so that the loop becomes vector code.
                const float better = e < best[g] ? 1.0f : 0.0f;
                best_pair[g] += better * (pair - best_pair[g]);
                best[g] = std::min(e, best[g]);
            }
        }
    }
    int g = static_cast<int>(std::min_element(best, best + t.count) - best), h = g;
    for (int i = 0; i < t.count; i++)
        if (i != g && (h == g || best[i] < best[h]))
            h = i;
    int pair = static_cast<int>(best_pair[g]), other = static_cast<int>(best_pair[h]);
    return tpick{{g, pair % 16, pair / 16}, {h, other % 16, other / 16}, best[g], best[h]};
}

// An image as three planes of floats.
struct tplanes {
    int width, height;
    std::vector<float> c[3];
};

tplanes planes_like(int width, int height)
{
    tplanes p{width, height, {}};
    for (auto& plane : p.c)
        plane.assign(static_cast<size_t>(width) * height, 0.0f);
    return p;
}

// image.c[c] += scale[c] * windows[c] for each channel c, the windows placed
// around cell (cx, cy) and cut at the image's edges.
void add_window(tplanes& image, const tglyphs& t, int cx, int cy, const float* const windows[3], const float scale[3])
{
    const int x0 = cx * t.cw - t.r, y0 = cy * t.ch - t.r;
    const int wx0 = std::max(0, -x0), wx1 = std::min(t.ww, image.width - x0);
    for (int wy = std::max(0, -y0); wy < t.wh && y0 + wy < image.height; wy++)
        for (int c = 0; c < 3; c++) {
            const float* __restrict in = &windows[c][static_cast<size_t>(wy) * t.ww];
            float* __restrict out = &image.c[c][static_cast<size_t>(y0 + wy) * image.width + x0];
            const float k = scale[c];
            for (int wx = wx0; wx < wx1; wx++)
                out[wx] += k * in[wx];
        }
}

// A Gaussian blur of one plane, the edges mirrored.
std::vector<float> blur(const std::vector<float>& in, int width, int height, double sigma)
{
    const int r = static_cast<int>(std::ceil(3 * sigma));
    const std::vector<float> g = gaussian(sigma, r);
    auto mirror = [](int i, int n) { return i < 0 ? std::min(-i - 1, n - 1) : i >= n ? std::max(2 * n - i - 1, 0) : i; };
    std::vector<float> across(in.size()), out(in.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float s = 0;
            for (int k = -r; k <= r; k++)
                s += g[k + r] * in[static_cast<size_t>(y) * width + mirror(x + k, width)];
            across[static_cast<size_t>(y) * width + x] = s;
        }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float s = 0;
            for (int k = -r; k <= r; k++)
                s += g[k + r] * across[static_cast<size_t>(mirror(y + k, height)) * width + x];
            out[static_cast<size_t>(y) * width + x] = s;
        }
    return out;
}

// The weight of each cell's variance part against its means part: SSIM's
// near the picture as seen, in grey levels (1 - SSIM is close to dmean^2 /
// (2 mean^2 + c1) plus dvariance / (2 variance + c2)), scaled and bounded.
std::vector<float> variance_weights(const tplanes& target, const tglyphs& t)
{
    const int width = target.width, height = target.height;
    std::vector<float> seen[3];
    for (int c = 0; c < 3; c++)
        seen[c] = blur(target.c[c], width, height, view_sigma);
    std::vector<float> grey(seen[0].size()), square(seen[0].size());
    const float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    for (size_t i = 0; i < grey.size(); i++) {
        float v = 0;
        for (int c = 0; c < 3; c++)
            v += luma[c] * linear_to_srgb(seen[c][i]) / 255.0f;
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
            weights[static_cast<size_t>(cy) * screenw + cx] =
                static_cast<float>(std::clamp(variance_scale * sum / t.n, least_variance, most_variance));
        }
    return weights;
}

// The offsets of ordered dithering, a 4 x 4 Bayer matrix over cells, -0.5..0.5.
float bayer(int cx, int cy)
{
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[cy % 4][cx % 4] + 0.5f) / 16 - 0.5f;
}

}  // namespace

void picture_match(const timage& image, const tfont& font, const tmatch& how, tpage& page)
{
    const tglyphs t = make_glyphs(font, how.glyphs);
    const int width = image.width;
    const size_t window = static_cast<size_t>(t.ww) * t.wh;
    float palette[16][3];  // linear
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = srgb_to_linear(static_cast<unsigned char>(color_rgb[i] >> (16 - 8 * c)));

    tplanes target = planes_like(width, image.height);
    tplanes error[parts] = {planes_like(width, image.height), planes_like(width, image.height)};
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < target.c[c].size(); i++)
            target.c[c][i] = image.rgb[i * 3 + c];
    const std::vector<float> variance = variance_weights(target, t);

    // Each cell's axes, around the picture's mean colour there, weighed.
    std::vector<float> axes(static_cast<size_t>(screenw) * screenh * 9);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            float mean[3];
            for (int c = 0; c < 3; c++) {
                double s = 0;
                for (int y = 0; y < t.ch; y++)
                    for (int x = 0; x < t.cw; x++)
                        s += target.c[c][static_cast<size_t>(cy * t.ch + y) * width + cx * t.cw + x];
                mean[c] = static_cast<float>(s / t.n);
            }
            float* a = &axes[(static_cast<size_t>(cy) * screenw + cx) * 9];
            color_axes(mean, reinterpret_cast<float(*)[3]>(a));
            for (int i = 3; i < 9; i++)
                a[i] *= std::sqrt(chroma_weight);
        }

    tcell cell;
    for (auto& q : cell.q)
        q.resize(t.n);
    std::vector<float> rows, own(window * 3 * parts), patch_store(static_cast<size_t>(t.n) * 3);
    float* patch[3] = {&patch_store[0], &patch_store[t.n], &patch_store[2 * static_cast<size_t>(t.n)]};
    auto set_cell = [&](int cx, int cy) {
        size_t at = static_cast<size_t>(cy) * screenw + cx;
        std::memcpy(cell.axes, &axes[at * 9], sizeof cell.axes);
        cell.variance = variance[at];
    };
    // Adds sign * K(drawing of ch) to the error images: -1 draws it, 1 wipes it.
    auto draw = [&](int cx, int cy, const tchoice& ch, float sign) {
        float b[3], u[3];
        for (int c = 0; c < 3; c++) {
            b[c] = sign * palette[ch.bg][c];
            u[c] = sign * (palette[ch.fg][c] - palette[ch.bg][c]);
        }
        for (int k = 0; k < parts; k++) {
            const float* box_field = &t.part[k].field[window * t.count];
            const float* glyph_field = &t.part[k].field[window * ch.glyph];
            const float* boxes[3] = {box_field, box_field, box_field};
            const float* glyphs[3] = {glyph_field, glyph_field, glyph_field};
            add_window(error[k], t, cx, cy, boxes, b);
            add_window(error[k], t, cx, cy, glyphs, u);
        }
    };
    // q of the cell at (cx, cy): the error images there (with diffusion)
    // plus the cell's own share, K of the picture (pass 1) or of its
    // drawing as it stands.
    auto gather = [&](int cx, int cy, const tchoice* drawn, bool diffuse) {
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                size_t w = static_cast<size_t>(y + t.r) * t.ww + x + t.r;
                size_t i = static_cast<size_t>(cy * t.ch + y) * width + cx * t.cw + x;
                float v[3];
                for (int c = 0; c < 3; c++) {
                    float part[parts];
                    for (int k = 0; k < parts; k++) {
                        float e = diffuse ? error[k].c[c][i] : 0;
                        if (drawn) {
                            float b = palette[drawn->bg][c], u = palette[drawn->fg][c] - b;
                            e += b * t.part[k].field[window * t.count + w] + u * t.part[k].field[window * drawn->glyph + w];
                        } else {
                            e += own[window * (parts * c + k) + w];
                        }
                        part[k] = e;
                    }
                    v[c] = part[0] + cell.variance * part[1];
                }
                for (int a = 0; a < 3; a++)
                    cell.q[a][y * t.cw + x] = dot3(cell.axes[a], v);
            }
    };

    // The first pass: each cell against the picture itself where no cell is
    // drawn yet, and against what the cells before it got wrong.
    const bool diffuse = how.dither == dither_diffusion;
    std::vector<tchoice> choice(static_cast<size_t>(screenw) * screenh);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            for (int c = 0; c < 3; c++)
                for (int y = 0; y < t.ch; y++)
                    std::memcpy(&patch[c][y * t.cw], &target.c[c][static_cast<size_t>(cy * t.ch + y) * width + cx * t.cw],
                                sizeof(float) * t.cw);
            for (int c = 0; c < 3; c++)
                for (int k = 0; k < parts; k++)
                    spread(t, t.part[k].kernel, patch[c], &own[window * (parts * c + k)], rows);
            set_cell(cx, cy);
            gather(cx, cy, nullptr, diffuse);
            const tpick pick = choose(t, palette, cell, how.ice);
            tchoice ch = pick.best;
            if (how.dither == dither_ordered) {
                // Between the two drawings nearest the cell's picture, the
                // second where the pattern's threshold says the picture
                // lies nearer it than the threshold: the errors less the
                // floor that a drawing of the picture itself would reach.
                double floor = 0;
                for (int p = 0; p < t.n; p++) {
                    const float rgb[3] = {patch[0][p], patch[1][p], patch[2][p]};
                    for (int a = 0; a < 3; a++)
                        floor += cell.q[a][p] * dot3(cell.axes[a], rgb);
                }
                double near = std::sqrt(std::max(0.0, pick.best_error + floor));
                double far = std::sqrt(std::max(0.0, pick.next_error + floor));
                if (near > 0 && bayer(cx, cy) + 0.5 < near / (near + far))
                    ch = pick.next;
            }
            choice[static_cast<size_t>(cy) * screenw + cx] = ch;
            if (!diffuse)
                continue;
            // The error images gain K(picture - drawing) of this cell.
            const float one[3] = {1, 1, 1};
            for (int k = 0; k < parts; k++) {
                const float* planes[3] = {&own[window * k], &own[window * (parts + k)], &own[window * (2 * parts + k)]};
                add_window(error[k], t, cx, cy, planes, one);
            }
            draw(cx, cy, ch, -1);
        }

    // Then over again, each cell against its neighbours as they are now:
    // those whose neighbours changed (within the kernels' reach), all of
    // them the first time.
    std::vector<char> stale(choice.size(), 1), next(choice.size());
    const int reach_x = (t.r + t.cw - 1) / t.cw, reach_y = (t.r + t.ch - 1) / t.ch;
    for (int pass = 1; diffuse && pass < max_passes; pass++) {
        int changed = 0;
        std::fill(next.begin(), next.end(), 0);
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++) {
                if (!stale[static_cast<size_t>(cy) * screenw + cx])
                    continue;
                tchoice& old = choice[static_cast<size_t>(cy) * screenw + cx];
                set_cell(cx, cy);
                gather(cx, cy, &old, true);
                tchoice ch = choose(t, palette, cell, how.ice).best;
                if (ch == old)
                    continue;
                changed++;
                draw(cx, cy, ch, -1);
                draw(cx, cy, old, 1);
                old = ch;
                for (int y = std::max(0, cy - reach_y); y <= std::min(screenh - 1, cy + reach_y); y++)
                    for (int x = std::max(0, cx - reach_x); x <= std::min(screenw - 1, cx + reach_x); x++)
                        next[static_cast<size_t>(y) * screenw + x] = 1;
            }
        stale.swap(next);
        if (changed * 200 < screenw * screenh)
            break;
    }

    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const tchoice& ch = choice[static_cast<size_t>(cy) * screenw + cx];
            int code = t.code[ch.glyph];
            page[cy][cx].sym = static_cast<unsigned char>(code);
            page[cy][cx].attr = code == 32 ? (ch.bg << 4) | 7 : (ch.bg << 4) | ch.fg;
        }
}
