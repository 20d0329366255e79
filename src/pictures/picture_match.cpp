// The matcher: for each cell the glyph, foreground and background whose
// drawing looks most like the picture, both as a person sees it up close
// and from a little away.
//
// Up close every pixel shows: a cell's near error is the sum over its
// pixels of the squared distance, in CIELAB (chroma weighing less than
// lightness), between the picture and the colour the drawing gives the
// pixel (and again with both blurred by half a pixel, as a look up close
// blurs the finest patterns, for the last step). A letter where the picture
// has no such strokes costs what its strokes get wrong, and so does stipple
// over a smooth area, so the cell is flat or a glyph that follows the
// picture's own edges. For a glyph g and colour i, S[g][i] is the sum of the
// distances to i over g's lit pixels and T[i] over all of them; the drawing
// of g in fg on bg costs S[g][fg] + T[bg] - S[g][bg]. The S come from sums
// over each row's 8-pixel chunks, made once a cell for every byte a row of a
// glyph can hold, so every glyph in every pair of colours is tried at the
// cost of a few additions; a busy glyph (a letter) pays for its edges, so
// that it must match clearly better than a simpler one. Each cell keeps its
// flat cells, its best glyphs and the shades in pairs of its nearest
// colours; where the picture is smooth and of a clear hue, only those that
// keep it and its lightness (a grey or another hue only where no mix of the
// 16 comes near); and takes the best by the near error (with ordered or no
// dithering, its mean colour in linear light against the picture's weighing
// in too).
//
// With diffusion, last, the page is held against both looks' scores
// themselves (picture_seen.h: picture and drawing blurred alike, up close
// and from a little away, where neighbouring pixels mix as light does; the
// grey levels' SSIM and the CIEDE2000 difference): each cell tries its best
// candidates up close, sharp and blurred, and its neighbours' drawings, and
// takes the one that most lowers the four together, once over the page.
// So a cell makes up for what its neighbours get wrong as the eye sums them.
//
// All of it is shared among threads in fixed ways (each cell on its own;
// the last step in classes of cells far enough apart to be tried at once,
// the classes in a fixed order), and no sum is split among them: the page
// is the same for any number of threads and on any processor.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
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
// grey-level look sees lightness first.
constexpr float near_chroma = 0.35f;
// The blur of a look up close (pixels, in linear light), and its taps each side.
constexpr double near_sigma = 0.5;
constexpr int near_reach = 2;
// Each cell's candidates: its best glyphs by the near error, and the shades
// in every pair of the colours nearest it.
constexpr int best_glyphs = 12, mix_colours = 4;
// A smooth cell (its lightness spread less than hue_smooth, in L*) of a
// colour of at least hue_chroma (CIELAB) keeps its hue: its drawings' mean
// colours within hue_degrees of it, with at least a third of its chroma and
// within hue_lightness of its L*; where none is, the nearest colour stands.
// (In a cell of edges or text the mean's hue is no colour anyone sees.)
constexpr float hue_smooth = 10, hue_chroma = 12, hue_degrees = 25, hue_lightness = 16;
// A glyph's busyness (its share of pixels unlike the next across or down)
// costs: up close, that share of half its error more; against the scores,
// so much of 1 - SSIM summed over the pixels. A letter must clearly match
// the picture better than a simpler glyph to be chosen: letters only where
// the picture has their strokes.
constexpr float busy_weight = 0.5f, busy_score = 3;
// With ordered or no dithering, how much the cell's mean colour weighs
// against the near error, per pixel; and the ordered pattern's reach, in
// sRGB levels 0..1.
constexpr float far_weight = 0.3f, ordered_reach = 0.15f;
// A glyph's pixels seen up close (0..1) in so many steps, for the
// candidates' blurred errors: within a 64th of the colours mixed.
constexpr int seen_levels = 33;
// Against the scores: the best candidates up close a cell tries, by the
// sharp and by the blurred near error (with its four neighbours' drawings,
// one vector's worth), and the score's pixels from a little away (every
// step-th; the blur leaves nothing finer to see).
constexpr int score_sharp = 6, score_blurred = 6, far_step = 3;
// How the four scores weigh against each other (each look's two sums
// alike, the looks by their pixels, but for these): the colour difference
// up close is left to the look from a little away, which weighs its own
// fourfold for it (the near CIEDE2000 was a quarter of the time, and
// without it pages are as close in colour, near and far, and closer in
// structure), and up close structure weighs 1.8 times.
constexpr double far_colour = 4, near_structure = 1.8;
// So that they go side by side in one try, whose best is then drawn as it stands.
static_assert(score_sharp + score_blurred + 4 <= seen_lanes, "a cell's drawings in one try");

// The loops over colours in AVX2 too, where the processor has it (the
// program picks at start); without FMA, so that every processor finds the
// same page.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// Threads kept for the matcher's parts: run(work) calls work(i) for each i
// in 0..count - 1 at once, the caller's thread taking 0, and returns when
// all are done.
class tcrew {
public:
    explicit tcrew(int count) : count_(count)
    {
        for (int i = 1; i < count; i++)
            threads_.emplace_back([this, i] { serve(i); });
    }
    ~tcrew()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            ending_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    int count() const { return count_; }
    void run(const std::function<void(int)>& work)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            work_ = &work;
            busy_ = count_ - 1;
            round_++;
        }
        wake_.notify_all();
        work(0);
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return busy_ == 0; });
    }

private:
    void serve(int i)
    {
        long seen = 0;
        for (;;) {
            const std::function<void(int)>* work;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [&] { return ending_ || round_ != seen; });
                if (ending_)
                    return;
                seen = round_;
                work = work_;
            }
            (*work)(i);
            std::lock_guard<std::mutex> hold(lock_);
            if (--busy_ == 0)
                done_.notify_one();
        }
    }
    int count_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    int busy_ = 0;
    long round_ = 0;
    bool ending_ = false;
};

// The glyphs as the matcher reads them: each row's bytes (bits past the
// cell's width cleared; the blank's all clear), and how many pixels are lit.
struct tcell_glyphs {
    int count, cw, ch, row_bytes;
    std::vector<int> code;
    std::vector<unsigned char> rows;  // [glyph][row][byte]
    std::vector<int> lit;
    int shades[3];                    // the shades' indices, or -1
    int full;                         // the full block's, or -1
    std::vector<float> seen;          // [glyph][pixel]: its lit pixels seen up close, 0..1
    std::vector<char> flat;           // whether it is all lit or all blank
    std::vector<float> busy;          // how many of its pixels differ from the next across or down, a share
    int nibbles;                      // 4-pixel pieces of a row, all rows
    std::vector<unsigned short> pieces;  // [glyph][nibble]: where its pixels' sum is in the cell's table
    std::vector<unsigned char> level;    // [glyph][pixel]: seen, as one of seen_levels
    std::vector<float> level_count;      // [glyph][level]: how many of its pixels are seen so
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
    // Blurred as the picture is up close, the cell's edges held (what lies
    // beyond is another cell's).
    const std::vector<float> taps = view_gaussian(near_sigma, near_reach);
    const int n = t.cw * t.ch;
    t.seen.assign(static_cast<size_t>(t.count) * n, 0.0f);
    t.flat.assign(t.count, 0);
    t.busy.assign(t.count, 0.0f);
    std::vector<float> lit(n), across(n);
    for (int i = 0; i < t.count; i++) {
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++)
                lit[y * t.cw + x] = (t.rows[(static_cast<size_t>(i) * t.ch + y) * t.row_bytes + x / 8] >> (7 - x % 8)) & 1;
        t.flat[i] = t.lit[i] == 0 || t.lit[i] == n;
        int edges = 0;
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                edges += x + 1 < t.cw && lit[y * t.cw + x] != lit[y * t.cw + x + 1];
                edges += y + 1 < t.ch && lit[y * t.cw + x] != lit[(y + 1) * t.cw + x];
            }
        t.busy[i] = static_cast<float>(edges) / n;
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                float v = 0;
                for (int k = -near_reach; k <= near_reach; k++)
                    v += taps[k + near_reach] * lit[y * t.cw + std::clamp(x + k, 0, t.cw - 1)];
                across[y * t.cw + x] = v;
            }
        for (int y = 0; y < t.ch; y++)
            for (int x = 0; x < t.cw; x++) {
                float v = 0;
                for (int k = -near_reach; k <= near_reach; k++)
                    v += taps[k + near_reach] * across[std::clamp(y + k, 0, t.ch - 1) * t.cw + x];
                t.seen[static_cast<size_t>(i) * n + y * t.cw + x] = v;
            }
    }
    t.nibbles = t.ch * t.row_bytes * 2;
    t.pieces.resize(static_cast<size_t>(t.count) * t.nibbles);
    t.level.resize(static_cast<size_t>(t.count) * n);
    t.level_count.assign(static_cast<size_t>(t.count) * seen_levels, 0.0f);
    for (int i = 0; i < t.count; i++) {
        for (int k = 0; k < t.nibbles; k++) {
            const unsigned char b = t.rows[static_cast<size_t>(i) * t.ch * t.row_bytes + k / 2];
            t.pieces[static_cast<size_t>(i) * t.nibbles + k] = static_cast<unsigned short>(k * 16 + (k % 2 ? b & 15 : b >> 4));
        }
        for (int p = 0; p < n; p++) {
            const int level = static_cast<int>(std::lround(t.seen[static_cast<size_t>(i) * n + p] * (seen_levels - 1)));
            t.level[static_cast<size_t>(i) * n + p] = static_cast<unsigned char>(level);
            t.level_count[static_cast<size_t>(i) * seen_levels + level]++;
        }
    }
    return t;
}

void lab_of(const float rgb[3], float lab[3])
{
    view_lab(rgb[0], rgb[1], rgb[2], lab[0], lab[1], lab[2]);
}

// A drawing of a cell: a glyph (an index into tglyphs) in two colours, its
// near error, and its mean colour in linear light.
struct tcandidate {
    int glyph, fg, bg;
    float near;     // each pixel as it is
    float mean[3];
    float blurred;  // the glyph's finest strokes blurred a little, as up close
};

struct tsetup {
    const timage& image;
    const tplanes& near;  // the picture seen up close, linear
    const tglyphs& view;  // the same glyphs as the score sees them
    const tcell_glyphs& t;
    float palette[16][3];  // linear
    float palette_lab[16][3];
    int backgrounds;       // 8, or 16 with iCE colours
    std::vector<float> mixes;  // [fg][bg][level][4]: the CIELAB of the level's mix (fg's share), and its square, weighed
};

// The near errors of a cell, and its candidates (into out, cleared first).
//
// Around the cell's mean m in CIELAB (weighed: w = 1, near_chroma,
// near_chroma), pixel p is d_p and colour i is D_i, so that a drawing's
// near error, the sum of |d_p - D_fg|^2 over its lit pixels and of
// |d_p - D_bg|^2 over the rest, is A (the sum of |d_p|^2 over all) plus
// lit |D_fg|^2 - 2 B . D_fg plus (n - lit) |D_bg|^2 - 2 (Z - B) . D_bg,
// where B sums the d_p over the glyph's lit pixels and Z over all. A glyph
// needs only its B, summed from tables of every 4-pixel piece of a row, and
// each colour a few multiplications.
WIDE_VECTORS void cell_candidates(const tsetup& s, int cx, int cy, const float mean[3], std::vector<tcandidate>& out,
                                  std::vector<float>& room)
{
    const tcell_glyphs& t = s.t;
    const int n = t.cw * t.ch;
    room.resize(static_cast<size_t>(n) * 7 + static_cast<size_t>(t.nibbles) * 64 + static_cast<size_t>(seen_levels) * 4);
    float* cell_lab = room.data();                         // [pixel][3]: the picture seen up close
    float* d = cell_lab + static_cast<size_t>(n) * 3;      // [pixel][4]: its own CIELAB, about the mean, weighed
    float* table = d + static_cast<size_t>(n) * 4;         // [nibble][16][4]: the sums of d over each piece's lit pixels
    float* levels = table + static_cast<size_t>(t.nibbles) * 64;  // [level][4]: the seen picture's sums
    const float w[3] = {1, near_chroma, near_chroma};
    double lightness = 0, lightness_squared = 0;           // the picture's L*, for its spread
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < t.ch; y++)
        for (int x = 0; x < t.cw; x++) {
            const size_t p = (static_cast<size_t>(cy) * t.ch + y) * s.image.width + cx * t.cw + x;
            float* seen = &cell_lab[static_cast<size_t>(y * t.cw + x) * 3];
            view_lab(s.near.c[0][p], s.near.c[1][p], s.near.c[2][p], seen[0], seen[1], seen[2]);
            float* lab = &d[static_cast<size_t>(y * t.cw + x) * 4];
            lab_of(&s.image.rgb[p * 3], lab);
            lab[3] = 0;
            lightness += lab[0];
            lightness_squared += lab[0] * lab[0];
            for (int c = 0; c < 3; c++)
                sum[c] += lab[c];
        }
    float m[3], all = 0;
    float z[3] = {0, 0, 0};
    for (int c = 0; c < 3; c++)
        m[c] = static_cast<float>(sum[c] / n);
    for (int p = 0; p < n; p++) {
        float* q = &d[static_cast<size_t>(p) * 4];
        for (int c = 0; c < 3; c++) {
            q[c] = q[c] - m[c];
            all += w[c] * q[c] * q[c];
            z[c] += q[c];
        }
    }
    // Each colour about the mean: |D_i|^2, and 2 w D_i.
    alignas(32) float dd[16], wd[3][16];
    for (int i = 0; i < 16; i++) {
        dd[i] = 0;
        for (int c = 0; c < 3; c++) {
            const float v = s.palette_lab[i][c] - m[c];
            dd[i] += w[c] * v * v;
            wd[c][i] = 2 * w[c] * v;
        }
    }
    alignas(32) float total[16];  // the flat cells' errors
    for (int i = 0; i < 16; i++)
        total[i] = all + n * dd[i] - (z[0] * wd[0][i] + z[1] * wd[1][i] + z[2] * wd[2][i]);
    // Per 4-pixel piece of a row, the sums for every nibble: each nibble's
    // is that of the nibble without its lowest bit, plus that bit's pixel.
    for (int k = 0; k < t.nibbles; k++) {
        float* tb = &table[static_cast<size_t>(k) * 64];
        std::fill(tb, tb + 4, 0.0f);
        const int y = k / (2 * t.row_bytes), x0 = k % (2 * t.row_bytes) * 4;
        for (int b = 1; b < 16; b++) {
            const int x = x0 + 3 - __builtin_ctz(static_cast<unsigned>(b));
            const float* from = &tb[(b & (b - 1)) * 4];
            float* to = &tb[b * 4];
            if (x >= t.cw) {
                std::copy(from, from + 4, to);
                continue;
            }
            const float* q = &d[static_cast<size_t>(y * t.cw + x) * 4];
            for (int c = 0; c < 4; c++)
                to[c] = from[c] + q[c];
        }
    }
    // A glyph's B, and the error of its lit pixels in each colour (less
    // their own about the mean), and of the rest.
    alignas(32) float on[16], off[16];
    auto parts = [&](int g) {
        float b[4] = {0, 0, 0, 0};
        const unsigned short* piece = &t.pieces[static_cast<size_t>(g) * t.nibbles];
        for (int k = 0; k < t.nibbles; k++) {
            const float* v = &table[static_cast<size_t>(piece[k]) * 4];
            for (int c = 0; c < 4; c++)
                b[c] += v[c];
        }
        const float lit = static_cast<float>(t.lit[g]), rest = static_cast<float>(n - t.lit[g]);
        const float r0 = z[0] - b[0], r1 = z[1] - b[1], r2 = z[2] - b[2];
        for (int i = 0; i < 16; i++) {
            on[i] = lit * dd[i] - (b[0] * wd[0][i] + b[1] * wd[1][i] + b[2] * wd[2][i]);
            off[i] = rest * dd[i] - (r0 * wd[0][i] + r1 * wd[1][i] + r2 * wd[2][i]);
        }
    };
    auto candidate = [&](int g, int fg, int bg, float near) {
        near *= 1 + busy_weight * t.busy[g];
        tcandidate c{g, fg, bg, near, {}, near};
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
        parts(g);
        int fg = 0, bg = 0;
        for (int i = 1; i < 16; i++)
            if (on[i] < on[fg])
                fg = i;
        for (int i = 1; i < s.backgrounds; i++)
            if (off[i] < off[bg])
                bg = i;
        if (fg == bg)
            continue;  // a flat cell, there already
        best.push_back(candidate(g, fg, bg, all + on[fg] + off[bg]));
    }
    const size_t keep = std::min<size_t>(best_glyphs, best.size());
    std::partial_sort(best.begin(), best.begin() + static_cast<long>(keep), best.end(),
                      [](const tcandidate& a, const tcandidate& b) { return a.near < b.near; });
    out.insert(out.end(), best.begin(), best.begin() + static_cast<long>(keep));
    // The shades in every pair of the colours nearest the cell; where its
    // hue is to be kept, with the chromatic colours nearest that hue on
    // either side too (which a mix may need to keep it).
    float want[3];
    lab_of(mean, want);
    const float chroma = std::hypot(want[1], want[2]);
    const double l = lightness / n, spread = std::sqrt(std::max(0.0, lightness_squared / n - l * l));
    const bool keep_hue = chroma >= hue_chroma && spread < hue_smooth;
    int mixed[mix_colours + 2];
    {
        int order[16];
        for (int i = 0; i < 16; i++)
            order[i] = i;
        std::partial_sort(order, order + mix_colours, order + 16, [&](int a, int b) { return total[a] < total[b]; });
        std::copy(order, order + mix_colours, mixed);
    }
    int colours = mix_colours;
    if (keep_hue) {
        // The turn from the cell's hue to each colour's, either way.
        int side[2] = {-1, -1};
        float turn[2] = {4, 4};
        for (int i = 0; i < 16; i++) {
            const float* q = s.palette_lab[i];
            if (std::hypot(q[1], q[2]) < 1)
                continue;
            const float cross = want[1] * q[2] - want[2] * q[1], dot = want[1] * q[1] + want[2] * q[2];
            const float angle = std::atan2(cross, dot);
            const int k = angle < 0;
            if (std::fabs(angle) < turn[k]) {
                turn[k] = std::fabs(angle);
                side[k] = i;
            }
        }
        for (int h : side)
            if (h >= 0 && std::find(mixed, mixed + colours, h) == mixed + colours)
                mixed[colours++] = h;
    }
    for (int sh : t.shades) {
        if (sh < 0)
            continue;
        parts(sh);
        for (int a = 0; a < colours; a++)
            for (int b = 0; b < colours; b++) {
                const int fg = mixed[a], bg = mixed[b];
                if (fg != bg && bg < s.backgrounds)
                    out.push_back(candidate(sh, fg, bg, all + on[fg] + off[bg]));
            }
    }
    // A cell of a colour keeps its hue: of a clear hue, its drawings of
    // another, or grey, are left out (where any other is left).
    if (keep_hue) {
        auto keeps = [&](const tcandidate& c) {
            float got[3];
            lab_of(c.mean, got);
            const float cg = std::hypot(got[1], got[2]);
            const float cosine = (got[1] * want[1] + got[2] * want[2]) / std::max(cg * chroma, 1e-6f);
            return cg >= chroma / 3 && cosine >= std::cos(hue_degrees * 3.14159265f / 180) &&
                   std::fabs(got[0] - want[0]) <= hue_lightness;
        };
        const auto kept = std::partition(out.begin(), out.end(), keeps);
        if (kept != out.begin())
            out.erase(kept, out.end());
    }
    // Up close a glyph's finest strokes and patterns blur a little into
    // each other as the picture does: the candidates' near errors anew, of
    // the glyphs drawn as seen, but for flat cells, which no blur changes.
    // Each pixel's colour is one of seen_levels mixes of the two (s.mixes:
    // their CIELAB, weighed, and its square), so the error sums the picture
    // over each glyph's pixels of a level: sum |c|^2 + sum over the levels
    // of count |mix|^2 - 2 mix . C.
    float seen_all = 0;
    for (int p = 0; p < n; p++)
        for (int c = 0; c < 3; c++)
            seen_all += w[c] * cell_lab[static_cast<size_t>(p) * 3 + c] * cell_lab[static_cast<size_t>(p) * 3 + c];
    for (size_t first = 0; first < out.size(); first++) {
        const int g = out[first].glyph;
        bool before = t.flat[g];
        for (size_t k = 0; k < first && !before; k++)
            before = out[k].glyph == g;
        if (before)
            continue;  // done with its first
        std::fill(levels, levels + seen_levels * 4, 0.0f);
        const unsigned char* level = &t.level[static_cast<size_t>(g) * n];
        for (int p = 0; p < n; p++)
            for (int k = 0; k < 3; k++)
                levels[level[p] * 4 + k] += w[k] * cell_lab[static_cast<size_t>(p) * 3 + k];
        for (size_t at = first; at < out.size(); at++) {
            tcandidate& c = out[at];
            if (c.glyph != g)
                continue;
        const float* mix = &s.mixes[(static_cast<size_t>(c.fg) * 16 + c.bg) * seen_levels * 4];
        const float* count = &t.level_count[static_cast<size_t>(c.glyph) * seen_levels];
        float sum = seen_all;
        for (int k = 0; k < seen_levels; k++)
            sum += count[k] * mix[k * 4 + 3] -
                   2 * (mix[k * 4] * levels[k * 4] + mix[k * 4 + 1] * levels[k * 4 + 1] + mix[k * 4 + 2] * levels[k * 4 + 2]);
        c.blurred = sum * (1 + busy_weight * t.busy[c.glyph]);
        }
    }
}

// The offsets of ordered dithering, a 4 x 4 Bayer matrix over cells, -0.5..0.5.
float bayer(int cx, int cy)
{
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[cy % 4][cx % 4] + 0.5f) / 16 - 0.5f;
}

// How much the CIEDE2000 difference weighs against 1 - SSIM in a look's
// score: alike, each by its sum over the page; where the page is all but
// the picture itself (both sums rounding about zero), as on a photograph.
double balance_of(const tseen_score& score, const tseen& s)
{
    const double pixels = static_cast<double>(s.gw) * s.gh, least = 1e-4;
    if (score.loss_sum < least * pixels || score.difference_sum < least * pixels)
        return 0.02;
    return score.loss_sum / score.difference_sum;
}

// Last, with diffusion: the page held against both looks' scores.
void refine(const tsetup& s, const std::vector<std::vector<tcandidate>>& candidates, std::vector<tcandidate>& chosen,
            tcrew& crew)
{
    const int threads = crew.count();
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
    // The two looks set up at once, each on its share of the threads.
    tseen seen, close;
    {
        const int far_threads = std::max(1, threads / 4);
        std::thread far([&] { seen_start(seen, picture, v, drawing, tlook{.step = far_step, .threads = far_threads}); });
        seen_start(close, picture, v, drawing,
                   tlook{.step = 1, .threads = std::max(1, threads - far_threads), .sigma = near_sigma, .picture_seen = &s.near,
                         .colour = false});
        far.join();
    }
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
    {
        int x, y;
        seen_apart(close, &x, &y);
        apart_x = std::max(apart_x, x);
        apart_y = std::max(apart_y, y);
    }
    struct troom {
        std::vector<tcandidate> tried;
        std::vector<tdrawn> drawings;
        std::vector<const tcandidate*> order;
        std::vector<float> work, work_near;  // each look's last try, kept to draw the best from
    };
    std::vector<troom> rooms(static_cast<size_t>(threads));
    {
        const tseen_score far = seen_score(seen);
        // Each look's two sums alike (but as far_colour and near_structure
        // have it), and the two looks by their pixels.
        const double balance = balance_of(far, seen);
        const double near_pixels = static_cast<double>(seen.gw) * seen.gh / (static_cast<double>(close.gw) * close.gh);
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
            const size_t keep = std::min<size_t>(score_sharp, r.order.size());
            std::partial_sort(r.order.begin(), r.order.begin() + static_cast<long>(keep), r.order.end(),
                              [](const tcandidate* a, const tcandidate* b) { return a->near < b->near; });
            for (size_t k = 0; k < keep; k++)
                add(*r.order[k]);
            const size_t also = std::min<size_t>(score_blurred, r.order.size());
            std::partial_sort(r.order.begin(), r.order.begin() + static_cast<long>(also), r.order.end(),
                              [](const tcandidate* a, const tcandidate* b) { return a->blurred < b->blurred; });
            for (size_t k = 0; k < also; k++)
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
                double loss_near[seen_lanes], difference_near[seen_lanes];
                seen_try(close, cx, cy, was, &r.drawings[at0], count, loss_near, difference_near, &r.work_near);
                for (int k = 0; k < count; k++) {
                    const double gain = loss[k] + far_colour * balance * difference[k] +
                                        near_pixels * near_structure * loss_near[k] +
                                        busy_score * (s.t.busy[r.tried[at0 + k].glyph] - s.t.busy[old.glyph]);
                                    if (gain < lowest) {
                        lowest = gain;
                        best = static_cast<int>(at0) + k;
                    }
                }
            }
            if (best < 0)
                return;
            seen_take(seen, cx, cy, best, &r.work);
            seen_take(close, cx, cy, best, &r.work_near);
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
                crew.run(share);
            }
    }
}

}  // namespace

void picture_match(const timage& image, const tfont& font, const tmatch& how, tpage& page)
{
    const tglyphs view = view_glyphs(font, how.glyphs);
    const tcell_glyphs t = glyphs_of(font, view);
    const int threads = std::clamp(how.threads > 0 ? how.threads : static_cast<int>(std::thread::hardware_concurrency()), 1,
                                   screenh);
    tcrew crew(threads);
    // The picture seen up close, a channel on each of three threads.
    tplanes near = planes_like(image.width, image.height);
    const std::vector<float> near_taps = view_gaussian(near_sigma, near_reach);
    crew.run([&](int i) {
        for (int c = i; c < 3; c += crew.count()) {
            std::vector<float> plane(near.c[c].size());
            for (size_t p = 0; p < plane.size(); p++)
                plane[p] = image.rgb[p * 3 + c];
            near.c[c] = view_filter(plane, image.width, image.height, near_taps);
        }
    });
    tsetup s{image, near, view, t, {}, {}, how.ice ? 16 : 8, {}};
    for (int i = 0; i < 16; i++) {
        for (int c = 0; c < 3; c++)
            s.palette[i][c] = srgb_to_linear(static_cast<unsigned char>(color_rgb[i] >> (16 - 8 * c)));
        lab_of(s.palette[i], s.palette_lab[i]);
    }
    s.mixes.resize(16 * 16 * seen_levels * 4);
    for (int fg = 0; fg < 16; fg++)
        for (int bg = 0; bg < 16; bg++)
            for (int k = 0; k < seen_levels; k++) {
                const float share = static_cast<float>(k) / (seen_levels - 1);
                float rgb[3];
                for (int c = 0; c < 3; c++)
                    rgb[c] = s.palette[bg][c] + share * (s.palette[fg][c] - s.palette[bg][c]);
                float* mix = &s.mixes[((static_cast<size_t>(fg) * 16 + bg) * seen_levels + k) * 4];
                lab_of(rgb, mix);
                mix[3] = mix[0] * mix[0] + near_chroma * (mix[1] * mix[1] + mix[2] * mix[2]);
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
                for (int c = 0; c < 3; c++) {
                    double sum = 0;
                    for (int y = 0; y < t.ch; y++)
                        for (int x = 0; x < t.cw; x++)
                            sum += image.rgb[((static_cast<size_t>(cy) * t.ch + y) * image.width + cx * t.cw + x) * 3 + c];
                    means[at * 3 + c] = static_cast<float>(sum / n);
                }
                cell_candidates(s, cx, cy, &means[at * 3], candidates[at], room);
            }
    };
    crew.run([&](int i) { rows_of(i, threads); });

    // Each cell's choice, on its own: by the near error, and with ordered or
    // no dithering its mean colour against the picture's (nudged by the
    // ordered pattern) along CIEDE2000's axes around it.
    std::vector<tcandidate> chosen(candidates.size());
    const float weight = how.dither == dither_diffusion ? 0 : far_weight * n;
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const size_t at = static_cast<size_t>(cy) * screenw + cx;
            float target[3];
            for (int c = 0; c < 3; c++) {
                float v = means[at * 3 + c];
                if (how.dither == dither_ordered)
                    v = std::pow(std::max(0.0f, std::pow(v, 1 / 2.2f) + ordered_reach * bayer(cx, cy)), 2.2f);
                target[c] = std::clamp(v, 0.0f, 1.0f);
            }
            float axes[3][3] = {};
            if (weight > 0)
                color_axes(target, axes);
            const tcandidate* pick = nullptr;
            float lowest = std::numeric_limits<float>::max();
            for (const tcandidate& c : candidates[at]) {
                float far = 0;
                for (int a = 0; a < 3 && weight > 0; a++) {
                    float d = 0;
                    for (int k = 0; k < 3; k++)
                        d += axes[a][k] * (c.mean[k] - target[k]);
                    far += d * d;
                }
                const float cost = c.near + weight * far;
                if (cost < lowest) {
                    lowest = cost;
                    pick = &c;
                }
            }
            chosen[at] = *pick;
        }
    if (how.dither == dither_diffusion)
        refine(s, candidates, chosen, crew);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            const tcandidate& c = chosen[static_cast<size_t>(cy) * screenw + cx];
            page[cy][cx].sym = static_cast<unsigned char>(t.code[c.glyph]);
            page[cy][cx].attr = (c.bg << 4) | c.fg;
        }
}
