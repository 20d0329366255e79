// The matcher: for each cell the glyph, foreground and background whose
// drawing looks most like the picture, as picture_view.h sees it: measured
// along the cell's axes of perceived colour (CIEDE2000's lightness, chroma
// and hue around the picture's colour there, chroma and hue weighing less,
// as grey-level SSIM has it), the local variance weighing against the local
// means as SSIM weighs it there. A cell's own share of the error is a
// quadratic in its two colours whose coefficients are, per glyph, numbers
// known once the font is (self, cross, box) and the sums over the glyph's
// lit pixels of K(picture - the other cells' drawing). So every glyph and
// every pair of colours is tried for each cell at the cost of a few
// multiplications each, in loops over the glyphs that the compiler makes
// vector code of.
//
// With diffusion, what the cells drawn so far get wrong stays in running
// images of K(picture - drawing), and the next cells make up for it; then
// the page is gone over again, each cell chosen anew against its neighbours
// as they are, until hardly any changes.
//
// Last, the drawing is held against the score itself (picture_seen.h):
// each cell tries the glyphs that the quadratic error likes best with
// lightness alone, and its neighbours' drawings, and takes the one that
// most lowers 1 - SSIM and the CIEDE2000 difference together; twice over.
// The quadratic error cannot see that SSIM forgives a strong edge a little
// out of place far more than a faint one missing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "colors.h"
#include "picture_seen.h"
#include "picture_view.h"

namespace {

constexpr float chroma_weight = 1 / 9.0f;  // chroma and hue against lightness
constexpr int max_passes = 2;  // of the quadratic error's; the score's own passes do the rest
// How much the local variance weighs against the local means: SSIM's
// weight of it, scaled, kept within bounds.
constexpr float variance_scale = 0.1f, least_variance = 0.1f, most_variance = 30;
// Against the score: its passes; the glyphs tried, best first by the
// quadratic error with chroma weighing this much less and SSIM's variance
// weights nearly as they are; the neighbours whose drawings are tried
// (left, right, above, below); the score's pixels, every step-th.
constexpr int score_passes = 2, score_glyphs = 8, score_neighbours = 4, score_step = 3;
constexpr float score_chroma = 0.1f, score_variance_scale = 1, score_most_variance = 10000;
constexpr int max_lanes = 256;

// The search's loops in AVX2 too, where the processor has it (the program
// picks at start); without FMA, so that every processor finds the same page.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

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

// The best drawing of a cell, and the best of another glyph, with their
// shares of the error.
struct tpick {
    tchoice best, next;
    float best_error, next_error;
};

// The best glyph and colours for a cell. With fg and bg along the cell's
// axes and u = fg - bg, its share of the error is, less what does not
// depend on it,
//   box |bg|^2 + 2 cross bg.u + self |u|^2 - 2 bg.Q - 2 u.Q_M
// where self, cross and box are the parts' own, weighed and added, Q sums q
// over the cell and Q_M over the glyph's lit pixels.
// With errors and pairs, each glyph's best error and its pair of colours
// (16 bg + fg) go there too.
WIDE_VECTORS tpick choose(const tglyphs& t, const float palette[16][3], const tcell& cell, bool ice,
                          float* errors = nullptr, float* pairs = nullptr)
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
    if (errors) {
        std::copy(best, best + t.count, errors);
        std::copy(best_pair, best_pair + t.count, pairs);
    }
    int g = static_cast<int>(std::min_element(best, best + t.count) - best), h = g;
    for (int i = 0; i < t.count; i++)
        if (i != g && (h == g || best[i] < best[h]))
            h = i;
    int pair = static_cast<int>(best_pair[g]), other = static_cast<int>(best_pair[h]);
    return tpick{{g, pair % 16, pair / 16}, {h, other % 16, other / 16}, best[g], best[h]};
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
            // The row's own start, not x0's: x0 is negative at the left edge.
            float* __restrict out = &image.c[c][static_cast<size_t>(y0 + wy) * image.width];
            const float k = scale[c];
            for (int wx = wx0; wx < wx1; wx++)
                out[x0 + wx] += k * in[wx];
        }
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
    const tglyphs t = view_glyphs(font, how.glyphs);
    const int width = image.width;
    const size_t window = static_cast<size_t>(t.ww) * t.wh;
    float palette[16][3];  // linear
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = srgb_to_linear(static_cast<unsigned char>(color_rgb[i] >> (16 - 8 * c)));

    tplanes target = planes_like(width, image.height);
    tplanes error[view_parts] = {planes_like(width, image.height), planes_like(width, image.height)};
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < target.c[c].size(); i++)
            target.c[c][i] = image.rgb[i * 3 + c];
    const std::vector<float> ssim_weights = view_variance(target, t);
    auto bounded = [&](float scale, float most) {
        std::vector<float> w(ssim_weights.size());
        for (size_t i = 0; i < w.size(); i++)
            w[i] = std::clamp(scale * ssim_weights[i], least_variance, most);
        return w;
    };
    std::vector<float> variance = bounded(variance_scale, most_variance);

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
    std::vector<float> rows, own(window * 3 * view_parts), patch_store(static_cast<size_t>(t.n) * 3);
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
        for (int k = 0; k < view_parts; k++) {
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
                    float part[view_parts];
                    for (int k = 0; k < view_parts; k++) {
                        float e = diffuse ? error[k].c[c][i] : 0;
                        if (drawn) {
                            float b = palette[drawn->bg][c], u = palette[drawn->fg][c] - b;
                            e += b * t.part[k].field[window * t.count + w] + u * t.part[k].field[window * drawn->glyph + w];
                        } else {
                            e += own[window * (view_parts * c + k) + w];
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
                for (int k = 0; k < view_parts; k++)
                    view_spread(t, t.part[k].kernel, patch[c], &own[window * (view_parts * c + k)], rows);
            set_cell(cx, cy);
            gather(cx, cy, nullptr, diffuse);
            const tpick pick = choose(t, palette, cell, how.ice);
            tchoice ch = pick.best;
            if (how.dither == dither_ordered) {
                // Of the two drawings nearest the cell's picture, the second
                // where the picture lies far enough towards it by the cell's
                // threshold in a fixed pattern; how far, the two errors tell,
                // each counted from the floor (where the picture itself
                // would be).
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
            for (int k = 0; k < view_parts; k++) {
                const float* planes[3] = {&own[window * k], &own[window * (view_parts + k)], &own[window * (2 * view_parts + k)]};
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

    if (diffuse) {
        // Against the score. A cell's glyphs are found the first time it is
        // gone over, against its neighbours as they are then, and kept.
        tplanes drawing = planes_like(width, image.height);
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++) {
                const tchoice& ch = choice[static_cast<size_t>(cy) * screenw + cx];
                for (int y = 0; y < t.ch; y++)
                    for (int x = 0; x < t.cw; x++) {
                        const size_t i = static_cast<size_t>(cy * t.ch + y) * width + cx * t.cw + x;
                        const int colour = t.mask[static_cast<size_t>(y * t.cw + x) * t.lanes + ch.glyph] ? ch.fg : ch.bg;
                        for (int c = 0; c < 3; c++)
                            drawing.c[c][i] = palette[colour][c];
                    }
            }
        tseen seen;
        seen_start(seen, target, t, drawing, score_step);
        variance = bounded(score_variance_scale, score_most_variance);
        auto drawn_of = [&](const tchoice& c) {
            tdrawn d{c.glyph, {}, {}};
            for (int k = 0; k < 3; k++) {
                d.fg[k] = palette[c.fg][k];
                d.bg[k] = palette[c.bg][k];
            }
            return d;
        };
        std::vector<float> errors(t.count), pairs(t.count);
        std::vector<int> order(t.count);
        std::vector<std::vector<tchoice>> kept(choice.size());
        std::vector<tchoice> tried;
        std::vector<tdrawn> drawings;
        std::fill(stale.begin(), stale.end(), 1);
        for (int pass = 0; pass < score_passes; pass++) {
            std::fill(next.begin(), next.end(), 0);
            const tseen_score before = seen_score(seen);
            // The two weigh alike, each by its sum over the page.
            const double balance = before.difference_sum > 0 ? before.loss_sum / before.difference_sum : 0;
            for (int cy = 0; cy < screenh; cy++)
                for (int cx = 0; cx < screenw; cx++) {
                    const size_t at = static_cast<size_t>(cy) * screenw + cx;
                    if (!stale[at])
                        continue;
                    tchoice& old = choice[at];
                    if (kept[at].empty()) {
                        set_cell(cx, cy);
                        for (int a = 1; a < 3; a++)
                            for (int c = 0; c < 3; c++)
                                cell.axes[a][c] *= score_chroma;
                        gather(cx, cy, &old, true);
                        choose(t, palette, cell, how.ice, errors.data(), pairs.data());
                        for (int i = 0; i < t.count; i++)
                            order[i] = i;
                        const int k = std::min(score_glyphs, t.count);
                        std::partial_sort(order.begin(), order.begin() + k, order.end(),
                                          [&](int x, int y) { return errors[x] < errors[y]; });
                        for (int i = 0; i < k; i++) {
                            const int pair = static_cast<int>(pairs[order[i]]);
                            kept[at].push_back(tchoice{order[i], pair % 16, pair / 16});
                        }
                        kept[at].push_back(old);
                    }
                    tried.clear();
                    auto add = [&](const tchoice& c) {
                        if (!(c == old) && std::find(tried.begin(), tried.end(), c) == tried.end())
                            tried.push_back(c);
                    };
                    for (const tchoice& c : kept[at])
                        add(c);
                    const int dx[score_neighbours] = {-1, 1, 0, 0}, dy[score_neighbours] = {0, 0, -1, 1};
                    for (int k = 0; k < score_neighbours; k++) {
                        const int x = cx + dx[k], y = cy + dy[k];
                        if (x >= 0 && y >= 0 && x < screenw && y < screenh)
                            add(choice[static_cast<size_t>(y) * screenw + x]);
                    }
                    drawings.clear();
                    for (const tchoice& c : tried)
                        drawings.push_back(drawn_of(c));
                    const tdrawn was = drawn_of(old);
                    const int best = seen_best(seen, cx, cy, was, drawings.data(), static_cast<int>(drawings.size()), balance);
                    if (best < 0)
                        continue;
                    const tchoice ch = tried[best];
                    seen_draw(seen, cx, cy, was, drawings[best]);
                    draw(cx, cy, ch, -1);
                    draw(cx, cy, old, 1);
                    old = ch;
                    for (int y = std::max(0, cy - 1); y <= std::min(screenh - 1, cy + 1); y++)
                        for (int x = std::max(0, cx - 1); x <= std::min(screenw - 1, cx + 1); x++)
                            next[static_cast<size_t>(y) * screenw + x] = 1;
                }
            stale.swap(next);
        }
    }

    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const tchoice& ch = choice[static_cast<size_t>(cy) * screenw + cx];
            int code = t.code[ch.glyph];
            page[cy][cx].sym = static_cast<unsigned char>(code);
            page[cy][cx].attr = code == 32 ? (ch.bg << 4) | 7 : (ch.bg << 4) | ch.fg;
        }
}
