// The picture and a drawing as seen (picture_seen.h): the drawing blurred,
// its grey levels and their window sums, SSIM and the CIEDE2000 difference,
// changed where a cell changes. A cell's candidates are tried side by side,
// one in each lane of the loops, which the compiler makes vector code of
// (AVX2 too, chosen at start, without FMA: the same page on any processor).
#include "picture_seen.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

constexpr int L = seen_lanes;
constexpr float c1 = 0.01f * 0.01f, c2 = 0.03f * 0.03f;  // SSIM's, for grey levels 0..1
constexpr int lab_values = 6;

// Light to sRGB as a polynomial in the fourth root (least squares on its
// range: within 5e-5), so that the loops over lanes stay vector code.
inline float srgb(float v)
{
    v = std::min(std::max(v, 0.0f), 1.0f);
    const float u = std::sqrt(std::sqrt(v));
    const float p = -0.0625381328f +
                    u * (0.173201666f + u * (1.21613804f + u * (-0.512063992f + u * (0.237490582f + u * -0.0522320012f))));
    return v <= 0.0031308f ? 12.92f * v : p;
}

// CIEDE2000 between the picture's colour (ref: L*, a*, b*, C*, and T and
// the rotation's sine at its hue) and (l, a, b). The hue terms are taken at
// the picture's hue; the rest is the formula's own.
inline float ciede2000(const float* ref, float l, float a, float b)
{
    const float c = std::sqrt(a * a + b * b), cbar = 0.5f * (ref[3] + c);
    const float cbar2 = cbar * cbar, cbar7 = cbar2 * cbar2 * cbar2 * cbar;
    const float g = 0.5f * (1 - std::sqrt(cbar7 / (cbar7 + 6103515625.0f)));
    const float a1 = (1 + g) * ref[1], a2 = (1 + g) * a;
    const float ca = std::sqrt(a1 * a1 + ref[2] * ref[2]), cb = std::sqrt(a2 * a2 + b * b);
    const float dl = l - ref[0], dc = cb - ca;
    const float da = a2 - a1, db = b - ref[2];
    const float cross = a1 * b - ref[2] * a2;
    const float dh = std::copysign(std::sqrt(std::max(0.0f, da * da + db * db - dc * dc)), cross);
    const float lbar = 0.5f * (ref[0] + l) - 50, l2 = lbar * lbar;
    const float sl = 1 + 0.015f * l2 / std::sqrt(20 + l2);
    const float cm = 0.5f * (ca + cb), cm2 = cm * cm, cm7 = cm2 * cm2 * cm2 * cm;
    const float sc = 1 + 0.045f * cm, sh = 1 + 0.015f * cm * ref[4];
    const float rt = -2 * std::sqrt(cm7 / (cm7 + 6103515625.0f)) * ref[5];
    const float x = dl / sl, y = dc / sc, z = dh / sh;
    return std::sqrt(std::max(0.0f, x * x + y * y + z * z + rt * y * z));
}

inline float ssim_at(float mx, float my, float xx, float yy, float xy)
{
    const float vx = xx - mx * mx, vy = yy - my * my, vxy = xy - mx * my;
    return (2 * mx * my + c1) * (2 * vxy + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
}

// Where a cell's change reaches, in the scores' pixels: those of its
// blurred pixels (cut at the picture's edges, where the mirror folds the
// rest back in), and those whose windows see them and the score counts.
struct tregion {
    int u0, u1, v0, v1;      // the blurred
    int su0, su1, sv0, sv1;  // SSIM's
};

tregion region_of(const tseen& s, int cx, int cy)
{
    tregion r;
    const int X0 = cx * s.cw - s.reach, Y0 = cy * s.ch - s.reach;
    auto up = [&](int v) { return (v + s.step - 1) / s.step; };
    r.u0 = up(std::max(0, X0));
    r.u1 = up(std::min(s.width, X0 + s.bw));
    r.v0 = up(std::max(0, Y0));
    r.v1 = up(std::min(s.height, Y0 + s.bh));
    r.su0 = std::max(up(s.window), r.u0 - s.taps);
    r.su1 = std::min(up(s.width - s.window), r.u1 + s.taps);
    r.sv0 = std::max(up(s.window), r.v0 - s.taps);
    r.sv1 = std::min(up(s.height - s.window), r.v1 + s.taps);
    return r;
}

bool scored(const tseen& s, int u, int v)
{
    return u * s.step >= s.window && u * s.step < s.width - s.window && v * s.step >= s.window &&
           v * s.step < s.height - s.window;
}

// Trying count drawings of a cell, one in each lane: the change of the
// blurred drawing, the new grey levels and colour differences, the changes
// of the window sums and of SSIM. With commit (count 1), the drawing
// becomes the first one.
// The lanes' count fixed, so that every loop over them is a few whole
// vectors held in registers.
template <int lanes>
[[gnu::always_inline]] inline void evaluate_lanes(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count,
                                                  double* loss, double* difference, bool commit, std::vector<float>& room)
{
    const tregion r = region_of(s, cx, cy);
    const int aw = r.u1 - r.u0, ah = r.v1 - r.v0, gw = s.gw, step = s.step;
    const int ncols = std::max(0, r.su1 - r.su0);
    const size_t an = static_cast<size_t>(aw) * ah, bn = static_cast<size_t>(s.bw) * s.bh;
    const size_t wn = static_cast<size_t>(ncols) * std::max(0, r.sv1 - r.sv0);
    room.resize(an * L * 8 + static_cast<size_t>(ncols) * ah * 3 * L + wn * 4 * L + an * 4);
    float* dl = room.data();                          // [pixel][channel][lane]: the blurred drawing's change
    float* d3 = dl + an * 3 * L;                        // [pixel][3][lane]: grey's change, its square's, its product's
    float* ny = d3 + an * 3 * L;                        // [pixel][lane]: the new grey level
    float* dn = ny + an * L;                            // [pixel][lane]: the new colour difference
    float* ws = dn + an * L;                            // [window pixel][4][lane]: the window sums' changes, SSIM
    float* across = ws + wn * 4 * L;                    // [row][column][3][lane]: the window across
    int* hits = reinterpret_cast<int*>(across + static_cast<size_t>(ncols) * ah * 3 * L);  // [window pixel, pixel] pairs
    static_assert(sizeof(int) == sizeof(float), "room for the pairs");

    // The blurred pixels of the cell that fall on the scores' pixels (at most
    // two on each: the mirror folds the edges back once).
    int nhits = 0;
    const int X0 = cx * s.cw - s.reach, Y0 = cy * s.ch - s.reach;
    for (int wy = 0; wy < s.bh; wy++) {
        const int py = view_mirror(Y0 + wy, s.height);
        if (py % step)
            continue;
        for (int wx = 0; wx < s.bw; wx++) {
            const int px = view_mirror(X0 + wx, s.width);
            if (px % step)
                continue;
            hits[2 * nhits] = wy * s.bw + wx;
            hits[2 * nhits + 1] = (py / step - r.v0) * aw + px / step - r.u0;
            nhits++;
        }
    }

    alignas(32) float kb[3][L] = {}, kn[3][L] = {}, g[L] = {};
    float ko[3];
    const float* field[L];
    for (int l = 0; l < lanes; l++)
        field[l] = &s.field[bn * (l < count ? drawings[l].glyph : was.glyph)];
    for (int c = 0; c < 3; c++) {
        ko[c] = was.bg[c] - was.fg[c];
        for (int l = 0; l < lanes; l++) {
            const tdrawn& d = l < count ? drawings[l] : was;
            kb[c][l] = d.bg[c] - was.bg[c];
            kn[c][l] = d.fg[c] - d.bg[c];
        }
    }
    const int box = static_cast<int>(s.field.size() / bn) - 1;
    const float* fbox = &s.field[bn * box];
    const float* fwas = &s.field[bn * was.glyph];
    std::fill(dl, dl + an * 3 * L, 0.0f);
    for (int h = 0; h < nhits; h++) {
        const int w = hits[2 * h];
        float* d = &dl[static_cast<size_t>(hits[2 * h + 1]) * 3 * L];
        for (int l = 0; l < lanes; l++)
            g[l] = field[l][w];
        for (int c = 0; c < 3; c++) {
            const float fixed = ko[c] * fwas[w];
            for (int l = 0; l < lanes; l++)
                d[c * L + l] += kb[c][l] * fbox[w] + kn[c][l] * g[l] + fixed;
        }
    }

    // The new grey levels and colour differences.
    alignas(32) float dsum[L] = {};
    for (int av = 0; av < ah; av++)
        for (int au = 0; au < aw; au++) {
            const size_t a = static_cast<size_t>(av) * aw + au;
            const size_t i = static_cast<size_t>(r.v0 + av) * gw + r.u0 + au;
            const float* __restrict d = &dl[a * 3 * L];
            const float lr = s.linear[0][i], lg = s.linear[1][i], lb = s.linear[2][i];
            const float y0 = s.y[i], x = s.x[i], before = s.difference[i];
            float* __restrict out = &d3[a * 3 * L];
            float* __restrict grey = &ny[a * L];
            for (int l = 0; l < lanes; l++) {
                const float v = view_luma[0] * srgb(lr + d[l]) + view_luma[1] * srgb(lg + d[L + l]) + view_luma[2] * srgb(lb + d[2 * L + l]);
                grey[l] = v;
                out[l] = v - y0;
                out[L + l] = v * v - y0 * y0;
                out[2 * L + l] = x * (v - y0);
            }
            if (!s.colour)
                continue;
            const float ref[lab_values] = {s.lab[i * lab_values], s.lab[i * lab_values + 1], s.lab[i * lab_values + 2],
                                           s.lab[i * lab_values + 3], s.lab[i * lab_values + 4], s.lab[i * lab_values + 5]};
            alignas(32) float now[L];
            for (int l = 0; l < lanes; l++) {
                float cl, ca, cb;
                view_lab(lr + d[l], lg + d[L + l], lb + d[2 * L + l], cl, ca, cb);
                now[l] = ciede2000(ref, cl, ca, cb);
                dsum[l] += now[l] - before;
                dn[a * L + l] = now[l];
            }
            if (commit)
                s.difference[i] = now[0];
        }

    // SSIM's window, across then down.
    const float* wt = s.window_taps.data();
    const int wr = s.taps;
    for (int av = 0; av < ah; av++)
        for (int j = 0; j < ncols; j++) {
            const int u = r.su0 + j;
            const int k0 = std::max(-wr, r.u0 - u), k1 = std::min(wr, r.u1 - 1 - u);
            alignas(32) float sum[3][L] = {};
            for (int k = k0; k <= k1; k++) {
                const float tap = wt[k + wr];
                const float* v = &d3[(static_cast<size_t>(av) * aw + u + k - r.u0) * 3 * L];
                for (int q = 0; q < 3; q++)
                    for (int l = 0; l < lanes; l++)
                        sum[q][l] += tap * v[q * L + l];
            }
            float* o = &across[(static_cast<size_t>(av) * ncols + j) * 3 * L];
            for (int q = 0; q < 3; q++)
                for (int l = 0; l < lanes; l++)
                    o[q * L + l] = sum[q][l];
        }
    alignas(32) float lsum[L] = {};
    for (int v = r.sv0; v < r.sv1; v++) {
        const int k0 = std::max(-wr, r.v0 - v), k1 = std::min(wr, r.v1 - 1 - v);
        for (int j = 0; j < ncols; j++) {
            alignas(32) float sum[3][L] = {};
            for (int k = k0; k <= k1; k++) {
                const float tap = wt[k + wr];
                const float* in = &across[(static_cast<size_t>(v + k - r.v0) * ncols + j) * 3 * L];
                for (int q = 0; q < 3; q++)
                    for (int l = 0; l < lanes; l++)
                        sum[q][l] += tap * in[q * L + l];
            }
            const size_t i = static_cast<size_t>(v) * gw + r.su0 + j;
            const float mx = s.mean_x[i], my = s.mean_y[i], xx = s.square_x[i], yy = s.square_y[i], xy = s.product[i];
            const float before = s.ssim[i];
            alignas(32) float now[L];
            float* kept = &ws[(static_cast<size_t>(v - r.sv0) * ncols + j) * 4 * L];
            for (int l = 0; l < lanes; l++) {
                now[l] = ssim_at(mx, my + sum[0][l], xx, yy + sum[1][l], xy + sum[2][l]);
                lsum[l] += before - now[l];
                kept[l] = sum[0][l];
                kept[L + l] = sum[1][l];
                kept[2 * L + l] = sum[2][l];
                kept[3 * L + l] = now[l];
            }
            if (commit) {
                s.mean_y[i] = my + sum[0][0];
                s.square_y[i] = yy + sum[1][0];
                s.product[i] = xy + sum[2][0];
                s.ssim[i] = now[0];
            }
        }
    }
    for (int l = 0; l < count; l++) {
        loss[l] = lsum[l];
        difference[l] = dsum[l];
    }
    if (commit)
        for (int av = 0; av < ah; av++)
            for (int au = 0; au < aw; au++) {
                const size_t a = static_cast<size_t>(av) * aw + au;
                const size_t i = static_cast<size_t>(r.v0 + av) * gw + r.u0 + au;
                for (int c = 0; c < 3; c++)
                    s.linear[c][i] += dl[(a * 3 + c) * L];
                s.y[i] = ny[a * L];
            }
}

// Half the lanes where the drawings fit in them: half the work.
WIDE_VECTORS void evaluate(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count, double* loss,
                           double* difference, bool commit, std::vector<float>& room)
{
    if (count <= L / 2)
        evaluate_lanes<L / 2>(s, cx, cy, was, drawings, count, loss, difference, commit, room);
    else
        evaluate_lanes<L>(s, cx, cy, was, drawings, count, loss, difference, commit, room);
}

}  // namespace

void seen_start(tseen& s, const tplanes& picture, const tglyphs& t, const tplanes& drawing, const tlook& look)
{
    const int step = look.step, threads = look.threads;
    const double sigma = look.sigma;
    const tplanes* picture_seen = look.picture_seen;
    s.colour = look.colour;
    s.width = picture.width;
    s.height = picture.height;
    s.cw = t.cw;
    s.ch = t.ch;
    s.step = std::max(1, step);
    s.gw = (s.width + s.step - 1) / s.step;
    s.gh = (s.height + s.step - 1) / s.step;
    s.reach = static_cast<int>(std::ceil(3 * sigma));
    s.window = static_cast<int>(3.5 * ssim_sigma + 0.5);  // as the score's SSIM truncates it
    s.taps = s.window / s.step;
    s.bw = s.cw + 2 * s.reach;
    s.bh = s.ch + 2 * s.reach;
    const std::vector<float> blur_taps = view_gaussian(sigma, s.reach);
    s.window_taps = view_gaussian(ssim_sigma, s.taps, s.step);

    const size_t bn = static_cast<size_t>(s.bw) * s.bh;
    s.field.assign(bn * (t.count + 1), 0.0f);
    std::vector<float> rows(static_cast<size_t>(s.ch) * s.bw);
    for (int g = 0; g <= t.count; g++) {
        std::fill(rows.begin(), rows.end(), 0.0f);
        for (int y = 0; y < s.ch; y++)
            for (int x = 0; x < s.cw; x++) {
                const float v = g == t.count ? 1.0f : t.mask[static_cast<size_t>(y * s.cw + x) * t.lanes + g];
                for (int k = 0; k <= 2 * s.reach; k++)
                    rows[static_cast<size_t>(y) * s.bw + x + k] += v * blur_taps[k];
            }
        float* out = &s.field[bn * g];
        for (int y = 0; y < s.ch; y++)
            for (int k = 0; k <= 2 * s.reach; k++)
                for (int x = 0; x < s.bw; x++)
                    out[static_cast<size_t>(y + k) * s.bw + x] += blur_taps[k] * rows[static_cast<size_t>(y) * s.bw + x];
    }

    // Both blurred, and taken on the scores' pixels.
    // The six blurs each on its own, at once where there are threads; then
    // each pixel on its own, in a fixed split.
    const size_t n = static_cast<size_t>(s.gw) * s.gh;
    std::vector<float> seen[3];
    auto blurred = [&](int k) {
        const int c = k % 3;
        std::vector<float>& out = k < 3 ? seen[c] : s.linear[c];
        if (k < 3 && picture_seen) {
            out = picture_seen->c[c];
            return;
        }
        const std::vector<float>& in = k < 3 ? picture.c[c] : drawing.c[c];
        out = s.step == 1 ? view_filter(in, s.width, s.height, blur_taps)
                          : view_filter_every(in, s.width, s.height, blur_taps, s.step);
    };
    auto in_threads = [&](int count, const auto& work) {
        std::vector<std::thread> pool;
        for (int k = 1; k < count; k++)
            pool.emplace_back(work, k);
        work(0);
        for (std::thread& th : pool)
            th.join();
    };
    if (threads > 1) {
        in_threads(6, blurred);
    } else {
        for (int k = 0; k < 6; k++)
            blurred(k);
    }
    constexpr double degree = 3.14159265358979323846 / 180;
    const double cos30 = std::cos(30 * degree), sin30 = std::sin(30 * degree), cos6 = std::cos(6 * degree),
                 sin6 = std::sin(6 * degree), cos63 = std::cos(63 * degree), sin63 = std::sin(63 * degree);
    s.x.assign(n, 0.0f);
    s.y.assign(n, 0.0f);
    s.lab.assign(s.colour ? n * lab_values : 0, 0.0f);
    s.difference.assign(n, 0.0f);
    const int parts = std::max(1, threads);
    in_threads(parts, [&](int part) {
    for (size_t i = n * part / parts; i < n * (part + 1) / parts; i++) {
        for (int c = 0; c < 3; c++) {
            s.x[i] += view_luma[c] * srgb(seen[c][i]);
            s.y[i] += view_luma[c] * srgb(s.linear[c][i]);
        }
        if (!s.colour)
            continue;
        float* ref = &s.lab[i * lab_values];
        view_lab(seen[0][i], seen[1][i], seen[2][i], ref[0], ref[1], ref[2]);
        ref[3] = std::sqrt(ref[1] * ref[1] + ref[2] * ref[2]);
        // The hue terms, at the picture's hue (a* stretched as the formula
        // does): its multiples' cosines from the hue's own cosine and sine,
        // and the blues' rotation, which is all but nothing away from them.
        const double c2 = static_cast<double>(ref[3]) * ref[3], c7 = c2 * c2 * c2 * ref[3];
        const double a1 = (1 + 0.5 * (1 - std::sqrt(c7 / (c7 + 6103515625.0)))) * ref[1], b1 = ref[2];
        const double chroma = std::sqrt(a1 * a1 + b1 * b1);
        const double co = chroma > 1e-9 ? a1 / chroma : 1, si = chroma > 1e-9 ? b1 / chroma : 0;
        const double co2 = 2 * co * co - 1, si2 = 2 * si * co;
        const double co3 = co * (4 * co * co - 3), si3 = si * (3 - 4 * si * si);
        const double co4 = 2 * co2 * co2 - 1, si4 = 2 * si2 * co2;
        ref[4] = static_cast<float>(1 - 0.17 * (co * cos30 + si * sin30) + 0.24 * co2 +
                                    0.32 * (co3 * cos6 - si3 * sin6) - 0.20 * (co4 * cos63 + si4 * sin63));
        ref[5] = 0;
        if (si < 0) {  // 180 to 360 degrees: 85 or more from 275, the turn is under 1e-4 degrees
            double h = std::atan2(b1, a1) / degree;
            if (h < 0)
                h += 360;
            const double turn = 30 * std::exp(-((h - 275) / 25) * ((h - 275) / 25));
            ref[5] = static_cast<float>(std::sin(2 * turn * degree));
        }
        float l, a, b;
        view_lab(s.linear[0][i], s.linear[1][i], s.linear[2][i], l, a, b);
        s.difference[i] = ciede2000(ref, l, a, b);
    }
    });
    // The five window sums, each on its own (at once where there are threads).
    auto window_of = [&](int k) {
        const std::vector<float>& p = k < 3 ? s.x : s.y;
        const std::vector<float>* q = k == 0 || k == 3 ? nullptr : k == 1 ? &s.x : &s.y;
        std::vector<float>& out = k == 0 ? s.mean_x : k == 1 ? s.square_x : k == 2 ? s.product : k == 3 ? s.mean_y : s.square_y;
        if (!q) {
            out = view_filter(p, s.gw, s.gh, s.window_taps);
            return;
        }
        std::vector<float> product(n);
        for (size_t i = 0; i < n; i++)
            product[i] = p[i] * (*q)[i];
        out = view_filter(product, s.gw, s.gh, s.window_taps);
    };
    if (threads > 1) {
        in_threads(5, window_of);
    } else {
        for (int k = 0; k < 5; k++)
            window_of(k);
    }
    s.ssim.resize(n);
    for (size_t i = 0; i < n; i++)
        s.ssim[i] = ssim_at(s.mean_x[i], s.mean_y[i], s.square_x[i], s.square_y[i], s.product[i]);
}

void seen_try(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count, double* loss,
              double* difference, std::vector<float>* room)
{
    evaluate(s, cx, cy, was, drawings, std::min(count, L), loss, difference, false, room ? *room : s.work);
}

int seen_best(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn* drawings, int count, double balance)
{
    // What rounding moves the sums by is far below this (drawings that look
    // alike, a blank and a full block, tie within it); what the eye sees,
    // far above.
    int best = -1;
    double lowest = -seen_least_gain;
    for (int at = 0; at < count; at += L) {
        const int n = std::min(L, count - at);
        double loss[L], difference[L];
        evaluate(s, cx, cy, was, drawings + at, n, loss, difference, false, s.work);
        for (int k = 0; k < n; k++)
            if (loss[k] + balance * difference[k] < lowest) {
                lowest = loss[k] + balance * difference[k];
                best = at + k;
            }
    }
    return best;
}

void seen_draw(tseen& s, int cx, int cy, const tdrawn& was, const tdrawn& now, std::vector<float>* room)
{
    double loss, difference;
    evaluate(s, cx, cy, was, &now, 1, &loss, &difference, true, room ? *room : s.work);
}

void seen_take(tseen& s, int cx, int cy, int lane, std::vector<float>* room)
{
    // What the try left in the room, as evaluate lays it out.
    const tregion r = region_of(s, cx, cy);
    const int aw = r.u1 - r.u0, ah = r.v1 - r.v0;
    const int ncols = std::max(0, r.su1 - r.su0);
    const size_t an = static_cast<size_t>(aw) * ah;
    const float* dl = (room ? *room : s.work).data();
    const float* ny = dl + an * 6 * L;
    const float* dn = ny + an * L;
    const float* ws = dn + an * L;
    for (int av = 0; av < ah; av++)
        for (int au = 0; au < aw; au++) {
            const size_t a = static_cast<size_t>(av) * aw + au;
            const size_t i = static_cast<size_t>(r.v0 + av) * s.gw + r.u0 + au;
            for (int c = 0; c < 3; c++)
                s.linear[c][i] += dl[(a * 3 + c) * L + lane];
            s.y[i] = ny[a * L + lane];
            if (s.colour)
                s.difference[i] = dn[a * L + lane];
        }
    for (int v = r.sv0; v < r.sv1; v++)
        for (int j = 0; j < ncols; j++) {
            const size_t i = static_cast<size_t>(v) * s.gw + r.su0 + j;
            const float* kept = &ws[(static_cast<size_t>(v - r.sv0) * ncols + j) * 4 * L];
            s.mean_y[i] += kept[lane];
            s.square_y[i] += kept[L + lane];
            s.product[i] += kept[2 * L + lane];
            s.ssim[i] = kept[3 * L + lane];
        }
}

tseen_score seen_score(const tseen& s)
{
    tseen_score score{0, 0, 0, 0};
    double counted = 0;
    for (int v = 0; v < s.gh; v++)
        for (int u = 0; u < s.gw; u++) {
            const size_t i = static_cast<size_t>(v) * s.gw + u;
            score.difference_sum += s.difference[i];
            if (scored(s, u, v)) {
                score.loss_sum += 1 - s.ssim[i];
                counted++;
            }
        }
    score.ssim = counted > 0 ? 1 - score.loss_sum / counted : 1;
    score.difference = score.difference_sum / (static_cast<double>(s.gw) * s.gh);
    return score;
}

void seen_apart(const tseen& s, int* across, int* down)
{
    // A cell reaches reach + window (and a score pixel's rounding) past its
    // edges on either side.
    const int margin = s.reach + (s.taps + 1) * s.step;
    *across = (s.cw + 2 * margin + s.cw - 1) / s.cw;
    *down = (s.ch + 2 * margin + s.ch - 1) / s.ch;
}
