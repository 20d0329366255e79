// The matcher: for each cell the glyph, foreground and background whose
// drawing looks most like the picture, both as a person sees it up close
// and from a little away.
//
// Up close every pixel shows: the error is the sum over the cell's pixels
// of the squared distance, in CIELAB (lightness weighing more than chroma),
// between the picture's colour there and the one the drawing gives it. A
// letter where the picture has no such strokes costs what its strokes get
// wrong, and so does stipple over a smooth area, so the cell is flat or a
// glyph that follows the picture's own edges. For a glyph g and colour i,
// S[g][i] is the sum of the distances to i over g's lit pixels and T[i]
// over all of them; the drawing of g in fg on bg costs S[g][fg] + T[bg] -
// S[g][bg]. The S come from sums over each row's 8-pixel chunks, made once
// a cell for every byte a row of a glyph can hold.
//
// From a little away neighbouring pixels mix, as light mixes: the cell's
// mean colour in linear light against the picture's there, measured along
// CIEDE2000's axes of lightness, chroma and hue around it, each pixel's
// worth. With diffusion what a cell gets wrong in its mean goes to the
// cells after it (Floyd and Steinberg's shares), so an area of a colour the
// 16 lack comes out as a mix of its neighbours that reads as it from afar.
//
// The cells' own costs and candidates are found in parallel (each cell on
// its own, on a fixed split into rows: the same page for any number of
// threads); the choice against the far error goes in reading order, as
// diffusion needs. No sum is split among threads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "colors.h"
#include "picture.h"
#include "picture_seen.h"
#include "picture_view.h"

namespace {

// How much chroma (a*, b*) weighs against lightness up close, squared: a
// grey-level look sees lightness first, but a flat colour must keep its hue.
constexpr float near_chroma = 0.35f;
// How much the far error weighs against the near one, per pixel.
constexpr float far_weight = 0.3f;
// Each cell's candidates for the choice against the far error: its best
// glyphs by the near error alone, and the even mixes (the shades) of the
// colours nearest the cell.
constexpr int best_glyphs = 12, mix_colours = 4;
// Of the mean's error, what diffusion passes on: less than all, so that
// it cannot build up into stripes of cells.
constexpr float diffused = 0.85f;
// Against the score of a look from a little away: the passes, the near
// error's weight against the score (each by its sum over the page), and
// how many of a cell's best candidates by the near error it tries.
constexpr int refine_passes = 1;
constexpr float near_balance = 3;
constexpr int refine_keep = 10;

// The loops over colours in AVX2 too, where the processor has it (the
// program picks at start); without FMA, so that every processor finds the
// same page.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// The glyphs as the matcher reads them: each row's bytes (bits past the
// cell's width cleared; the blank's all clear), and how many pixels are lit.
struct tcell_glyphs {
    int count, cw, ch, row_bytes;
    std::vector<int> code;
    std::vector<unsigned char> rows;  // [glyph][row][byte]
    std::vector<int> lit;
    int shades[3];                    // the shades' indices, or -1
    int full;                         // the full block's, or -1
};

tcell_glyphs glyphs_of(const tfont& font, const tglyphs& glyphs)
{
    tcell_glyphs t;
    t.code = glyphs.code;
    t.count = static_cast<int>(t.code.size());
    t.cw = font.width;
    t.ch = font.height;
    t.row_bytes = font.row_bytes;
    t.rows.assign(static_cast<size_t>(t.count) * t.ch * t.row_bytes, 0);
    t.lit.assign(t.count, 0);
    for (int i = 0; i < t.count; i++)
        for (int y = 0; y < t.ch; y++)
            for (int j = 0; j < t.row_bytes; j++) {
                unsigned char b = font.glyphs[(static_cast<size_t>(t.code[i]) * t.ch + y) * t.row_bytes + j];
                const int past = t.cw - 8 * j;  // pixels of the cell in this byte
                if (past < 8)
                    b &= static_cast<unsigned char>(0xFF00 >> std::max(past, 0));
                if (t.code[i] == 32)
                    b = 0;
                t.rows[(static_cast<size_t>(i) * t.ch + y) * t.row_bytes + j] = b;
                for (int k = 0; k < 8; k++)
                    t.lit[i] += (b >> k) & 1;
            }
    auto index = [&](int code) {
        for (int i = 0; i < t.count; i++)
            if (t.code[i] == code)
                return i;
        return -1;
    };
    for (int s = 0; s < 3; s++)
        t.shades[s] = index(176 + s);
    t.full = index(219);
    return t;
}

// CIELAB of linear sRGB (D65).
void lab_of(const float rgb[3], float lab[3])
{
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double r = std::clamp(rgb[0], 0.0f, 1.0f), g = std::clamp(rgb[1], 0.0f, 1.0f), b = std::clamp(rgb[2], 0.0f, 1.0f);
    const double fx = f((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = f(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = f((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    lab[0] = static_cast<float>(116 * fy - 16);
    lab[1] = static_cast<float>(500 * (fx - fy));
    lab[2] = static_cast<float>(200 * (fy - fz));
}

// A drawing of a cell: a glyph (an index into tglyphs) in two colours, its
// near error, and its mean colour in linear light.
struct tcandidate {
    int glyph, fg, bg;
    float near;
    float mean[3];
};

struct tsetup {
    const timage& image;
    const tglyphs& view;  // the same glyphs as the score sees them
    const tcell_glyphs& t;
    float palette[16][3];  // linear
    float palette_lab[16][3];
    int backgrounds;       // 8, or 16 with iCE colours
};

// The near errors of a cell, and its candidates (into out, cleared first).
WIDE_VECTORS void cell_candidates(const tsetup& s, int cx, int cy, std::vector<tcandidate>& out, std::vector<float>& room)
{
    const tcell_glyphs& t = s.t;
    const int n = t.cw * t.ch;
    const int chunks = t.ch * t.row_bytes;
    room.resize(static_cast<size_t>(n) * 16 + static_cast<size_t>(chunks) * 256 * 16 + static_cast<size_t>(t.count) * 16);
    float* e = room.data();                                  // [pixel][colour]
    float* table = e + static_cast<size_t>(n) * 16;          // [row chunk][byte][colour]
    float* sums = table + static_cast<size_t>(chunks) * 256 * 16;  // [glyph][colour]: S
    alignas(32) float total[16] = {};                        // T
    for (int y = 0; y < t.ch; y++)
        for (int x = 0; x < t.cw; x++) {
            const float* px = &s.image.rgb[((static_cast<size_t>(cy) * t.ch + y) * s.image.width + cx * t.cw + x) * 3];
            float lab[3];
            lab_of(px, lab);
            float* d = &e[static_cast<size_t>(y * t.cw + x) * 16];
            for (int i = 0; i < 16; i++) {
                const float dl = lab[0] - s.palette_lab[i][0], da = lab[1] - s.palette_lab[i][1],
                            db = lab[2] - s.palette_lab[i][2];
                d[i] = dl * dl + near_chroma * (da * da + db * db);
                total[i] += d[i];
            }
        }
    // Per chunk of 8 pixels of a row, the sums for every byte: each byte's
    // is that of the byte without its lowest bit, plus that bit's pixel.
    for (int y = 0; y < t.ch; y++)
        for (int j = 0; j < t.row_bytes; j++) {
            float* tb = &table[static_cast<size_t>(y * t.row_bytes + j) * 256 * 16];
            std::fill(tb, tb + 16, 0.0f);
            for (int b = 1; b < 256; b++) {
                const int low = b & -b, bit = 7 - __builtin_ctz(static_cast<unsigned>(low));
                const int x = 8 * j + bit;
                const float* from = &tb[(b & (b - 1)) * 16];
                float* to = &tb[b * 16];
                if (x >= t.cw) {
                    std::copy(from, from + 16, to);
                    continue;
                }
                const float* d = &e[static_cast<size_t>(y * t.cw + x) * 16];
                for (int i = 0; i < 16; i++)
                    to[i] = from[i] + d[i];
            }
        }
    for (int g = 0; g < t.count; g++) {
        alignas(32) float sum[16] = {};
        const unsigned char* rows = &t.rows[static_cast<size_t>(g) * chunks];
        for (int k = 0; k < chunks; k++) {
            const float* tb = &table[(static_cast<size_t>(k) * 256 + rows[k]) * 16];
            for (int i = 0; i < 16; i++)
                sum[i] += tb[i];
        }
        std::copy(sum, sum + 16, &sums[static_cast<size_t>(g) * 16]);
    }

    auto candidate = [&](int g, int fg, int bg, float near) {
        tcandidate c{g, fg, bg, near, {}};
        const float lit = static_cast<float>(t.lit[g]) / n;
        for (int k = 0; k < 3; k++)
            c.mean[k] = lit * s.palette[fg][k] + (1 - lit) * s.palette[bg][k];
        return c;
    };
    out.clear();
    // Flat cells of every colour: a blank on a background, or a full block
    // of a foreground where the background cannot be it.
    for (int i = 0; i < 16; i++)
        if (i < s.backgrounds)
            out.push_back(candidate(0, 7, i, total[i]));
        else if (t.full >= 0)
            out.push_back(candidate(t.full, i, 0, total[i]));
    // Each glyph in its best two colours; the best of them kept.
    std::vector<tcandidate> best;
    for (int g = 1; g < t.count; g++) {
        const float* sg = &sums[static_cast<size_t>(g) * 16];
        int fg = 0, bg = 0;
        for (int i = 1; i < 16; i++)
            if (sg[i] < sg[fg])
                fg = i;
        for (int i = 1; i < s.backgrounds; i++)
            if (total[i] - sg[i] < total[bg] - sg[bg])
                bg = i;
        if (fg == bg)
            continue;  // a flat cell, there already
        best.push_back(candidate(g, fg, bg, sg[fg] + total[bg] - sg[bg]));
    }
    const size_t keep = std::min<size_t>(best_glyphs, best.size());
    std::partial_sort(best.begin(), best.begin() + static_cast<long>(keep), best.end(),
                      [](const tcandidate& a, const tcandidate& b) { return a.near < b.near; });
    out.insert(out.end(), best.begin(), best.begin() + static_cast<long>(keep));
    // The shades in every pair of the colours nearest the cell.
    int near[16];
    for (int i = 0; i < 16; i++)
        near[i] = i;
    std::partial_sort(near, near + mix_colours, near + 16, [&](int a, int b) { return total[a] < total[b]; });
    for (int sh : t.shades) {
        if (sh < 0)
            continue;
        const float* sg = &sums[static_cast<size_t>(sh) * 16];
        for (int a = 0; a < mix_colours; a++)
            for (int b = 0; b < mix_colours; b++) {
                const int fg = near[a], bg = near[b];
                if (fg != bg && bg < s.backgrounds)
                    out.push_back(candidate(sh, fg, bg, sg[fg] + total[bg] - sg[bg]));
            }
    }
}

// The offsets of ordered dithering, a 4 x 4 Bayer matrix over cells, -0.5..0.5.
float bayer(int cx, int cy)
{
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[cy % 4][cx % 4] + 0.5f) / 16 - 0.5f;
}

// Last, the page is held against the score of a look from a little away
// (picture_seen.h: both blurred, the grey levels' SSIM and the CIEDE2000
// difference): each cell tries its best candidates by the near error and
// its neighbours' drawings, and takes the one that most lowers the far
// score and the near error together.
void refine(const tsetup& s, const std::vector<std::vector<tcandidate>>& candidates, std::vector<tcandidate>& chosen,
            int threads)
{
    const tcell_glyphs& g = s.t;
    const tglyphs& v = s.view;
    const int width = s.image.width, height = s.image.height;
    tplanes picture = planes_like(width, height), drawing = planes_like(width, height);
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < picture.c[c].size(); i++)
            picture.c[c][i] = s.image.rgb[i * 3 + c];
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const tcandidate& ch = chosen[static_cast<size_t>(cy) * screenw + cx];
            for (int y = 0; y < g.ch; y++)
                for (int x = 0; x < g.cw; x++) {
                    const size_t i = static_cast<size_t>(cy * g.ch + y) * width + cx * g.cw + x;
                    const int colour = v.mask[static_cast<size_t>(y * g.cw + x) * v.lanes + ch.glyph] ? ch.fg : ch.bg;
                    for (int c = 0; c < 3; c++)
                        drawing.c[c][i] = s.palette[colour][c];
                }
        }
    tseen seen;
    seen_start(seen, picture, v, drawing, 3, threads);
    auto drawn_of = [&](const tcandidate& c) {
        tdrawn d{c.glyph, {}, {}};
        for (int k = 0; k < 3; k++) {
            d.fg[k] = s.palette[c.fg][k];
            d.bg[k] = s.palette[c.bg][k];
        }
        return d;
    };
    auto same = [](const tcandidate& a, const tcandidate& b) { return a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg; };
    // A pass goes over the cells in classes far enough apart (seen_apart)
    // that a class's cells, each on its own, may be tried and drawn at once;
    // the classes one after another, in a fixed order.
    int apart_x, apart_y;
    seen_apart(seen, &apart_x, &apart_y);
    struct troom {
        std::vector<tcandidate> tried;
        std::vector<tdrawn> drawings;
        std::vector<const tcandidate*> order;
        std::vector<float> work;
    };
    std::vector<troom> rooms(static_cast<size_t>(threads));
    for (int pass = 0; pass < refine_passes; pass++) {
        const tseen_score before = seen_score(seen);
        double near_sum = 0;
        for (const tcandidate& c : chosen)
            near_sum += c.near;
        const double balance = before.difference_sum > 0 ? before.loss_sum / before.difference_sum : 0;
        const double near_scale = near_sum > 0 ? near_balance * before.loss_sum / near_sum : 0;
        auto visit = [&](int cx, int cy, troom& r) {
            const size_t at = static_cast<size_t>(cy) * screenw + cx;
            tcandidate& old = chosen[at];
            r.tried.clear();
            auto add = [&](const tcandidate& c) {
                if (same(c, old))
                    return;
                for (const tcandidate& u : r.tried)
                    if (same(u, c))
                        return;
                r.tried.push_back(c);
            };
            r.order.clear();
            for (const tcandidate& c : candidates[at])
                r.order.push_back(&c);
            const size_t keep = std::min<size_t>(refine_keep, r.order.size());
            std::partial_sort(r.order.begin(), r.order.begin() + static_cast<long>(keep), r.order.end(),
                              [](const tcandidate* a, const tcandidate* b) { return a->near < b->near; });
            for (size_t k = 0; k < keep; k++)
                add(*r.order[k]);
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int k = 0; k < 4; k++) {
                const int x = cx + dx[k], y = cy + dy[k];
                if (x < 0 || y < 0 || x >= screenw || y >= screenh)
                    continue;
                // A neighbour's drawing, with its near error here.
                const tcandidate& o = chosen[static_cast<size_t>(y) * screenw + x];
                for (const tcandidate& c : candidates[at])
                    if (same(c, o))
                        add(c);
            }
            r.drawings.clear();
            for (const tcandidate& c : r.tried)
                r.drawings.push_back(drawn_of(c));
            const tdrawn was = drawn_of(old);
            double loss[seen_lanes], difference[seen_lanes];
            int best = -1;
            double lowest = -seen_least_gain;
            for (size_t at0 = 0; at0 < r.drawings.size(); at0 += seen_lanes) {
                const int count = static_cast<int>(std::min<size_t>(seen_lanes, r.drawings.size() - at0));
                seen_try(seen, cx, cy, was, &r.drawings[at0], count, loss, difference, &r.work);
                for (int k = 0; k < count; k++) {
                    const double gain = loss[k] + balance * difference[k] + near_scale * (r.tried[at0 + k].near - old.near);
                    if (gain < lowest) {
                        lowest = gain;
                        best = static_cast<int>(at0) + k;
                    }
                }
            }
            if (best < 0)
                return;
            seen_draw(seen, cx, cy, was, r.drawings[best], &r.work);
            old = r.tried[best];
        };
        for (int ay = 0; ay < apart_y; ay++)
            for (int ax = 0; ax < apart_x; ax++) {
                std::vector<int> cells;
                for (int cy = ay; cy < screenh; cy += apart_y)
                    for (int cx = ax; cx < screenw; cx += apart_x)
                        cells.push_back(cy * screenw + cx);
                auto share = [&](int first) {
                    for (size_t i = static_cast<size_t>(first); i < cells.size(); i += static_cast<size_t>(threads))
                        visit(cells[i] % screenw, cells[i] / screenw, rooms[static_cast<size_t>(first)]);
                };
                std::vector<std::thread> pool;
                for (int i = 1; i < threads; i++)
                    pool.emplace_back(share, i);
                share(0);
                for (std::thread& th : pool)
                    th.join();
            }
    }
}

}  // namespace

void picture_match(const timage& image, const tfont& font, const tmatch& how, tpage& page)
{
    const tglyphs view = view_glyphs(font, how.glyphs);
    const tcell_glyphs t = glyphs_of(font, view);
    tsetup s{image, view, t, {}, {}, how.ice ? 16 : 8};
    for (int i = 0; i < 16; i++) {
        for (int c = 0; c < 3; c++)
            s.palette[i][c] = srgb_to_linear(static_cast<unsigned char>(color_rgb[i] >> (16 - 8 * c)));
        lab_of(s.palette[i], s.palette_lab[i]);
    }
    const int n = t.cw * t.ch;

    // Each cell's candidates, rows of cells shared among the threads in a
    // fixed way: what a cell gets depends on its own pixels alone.
    std::vector<std::vector<tcandidate>> candidates(static_cast<size_t>(screenw) * screenh);
    std::vector<float> means(candidates.size() * 3);
    auto rows_of = [&](int first, int step) {
        std::vector<float> room;
        for (int cy = first; cy < screenh; cy += step)
            for (int cx = 0; cx < screenw; cx++) {
                const size_t at = static_cast<size_t>(cy) * screenw + cx;
                cell_candidates(s, cx, cy, candidates[at], room);
                for (int c = 0; c < 3; c++) {
                    double sum = 0;
                    for (int y = 0; y < t.ch; y++)
                        for (int x = 0; x < t.cw; x++)
                            sum += image.rgb[((static_cast<size_t>(cy) * t.ch + y) * image.width + cx * t.cw + x) * 3 + c];
                    means[at * 3 + c] = static_cast<float>(sum / n);
                }
            }
    };
    const int threads = std::clamp(how.threads > 0 ? how.threads : static_cast<int>(std::thread::hardware_concurrency()), 1,
                                   screenh);
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; i++)
        pool.emplace_back(rows_of, i, threads);
    rows_of(0, threads);
    for (std::thread& th : pool)
        th.join();

    // The choice against the far error, in reading order.
    std::vector<tcandidate> chosen(candidates.size());
    std::vector<float> carried(static_cast<size_t>(screenw + 2) * (screenh + 1) * 3, 0.0f);
    auto carry = [&](int cx, int cy) { return &carried[(static_cast<size_t>(cy) * (screenw + 2) + cx + 1) * 3]; };
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const size_t at = static_cast<size_t>(cy) * screenw + cx;
            float target[3];
            for (int c = 0; c < 3; c++) {
                float v = means[at * 3 + c];
                if (how.dither == dither_diffusion)
                    v += carry(cx, cy)[c];
                else if (how.dither == dither_ordered)
                    v = std::pow(std::max(0.0f, std::pow(v, 1 / 2.2f) + 0.15f * bayer(cx, cy)), 2.2f);
                target[c] = std::clamp(v, 0.0f, 1.0f);
            }
            float axes[3][3];
            color_axes(target, axes);
            const tcandidate* pick = nullptr;
            float lowest = std::numeric_limits<float>::max();
            for (const tcandidate& c : candidates[at]) {
                float far = 0;
                for (int a = 0; a < 3; a++) {
                    float d = 0;
                    for (int k = 0; k < 3; k++)
                        d += axes[a][k] * (c.mean[k] - target[k]);
                    far += d * d;
                }
                const float cost = c.near + far_weight * n * far;
                if (cost < lowest) {
                    lowest = cost;
                    pick = &c;
                }
            }
            if (how.dither == dither_diffusion) {
                static const int dx[4] = {1, -1, 0, 1}, dy[4] = {0, 1, 1, 1};
                static const float share[4] = {7 / 16.0f, 3 / 16.0f, 5 / 16.0f, 1 / 16.0f};
                for (int k = 0; k < 4; k++) {
                    if (cy + dy[k] >= screenh)
                        continue;
                    float* to = carry(cx + dx[k], cy + dy[k]);
                    for (int c = 0; c < 3; c++)
                        to[c] += diffused * share[k] * (target[c] - pick->mean[c]);
                }
            }
            chosen[at] = *pick;
        }

    if (how.dither == dither_diffusion && refine_passes > 0)
        refine(s, candidates, chosen, threads);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const tcandidate& c = chosen[static_cast<size_t>(cy) * screenw + cx];
            page[cy][cx].sym = static_cast<unsigned char>(t.code[c.glyph]);
            page[cy][cx].attr = (c.bg << 4) | c.fg;
        }
}
