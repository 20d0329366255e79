#include "gif.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

long long centiseconds(long long ms)
{
    return (ms + 5) / 10;
}

// The shortest delay browsers play as it is: they hold a frame of 0 or 1
// hundredths for 10.
constexpr long long shortest_delay = 2;

// Cells that a picture shows alike: the glyph and the attribute's low 8 bits.
bool drawn_alike(const tsym& a, const tsym& b)
{
    return a.sym == b.sym && ((a.attr ^ b.attr) & 0xFF) == 0;
}

size_t cell_offset(const gif_writer& g, int x, int y)
{
    return static_cast<size_t>(y * g.font->height) * g.width + static_cast<size_t>(x * g.font->width);
}

// Up to eight pixels at p as a word (the missing ones 0); eight in one load,
// which the compiler makes a move.
uint64_t load(const unsigned char* p, int n)
{
    uint64_t v = 0;
    if (n >= 8)
        std::memcpy(&v, p, 8);
    else
        std::memcpy(&v, p, static_cast<size_t>(n));
    return v;
}

// A row of n pixels copied, eight (a cell of the usual fonts) in one move.
void copy_pixels(unsigned char* to, const unsigned char* from, int n)
{
    if (n == 8)
        std::memcpy(to, from, 8);
    else
        std::memcpy(to, from, static_cast<size_t>(n));
}

// The cells of the new screen that change the picture, drawn, into
// g.changes and g.drawn.
void find_changes(gif_writer& g, const tsym cells[][screenw])
{
    const tfont& font = *g.font;
    const size_t cell_bytes = static_cast<size_t>(font.width) * font.height;
    g.changes.clear();
    size_t used = 0;
    for (int y = 0; y < screenh; y++) {
        // Rows of the same bytes are the same (most are).
        if (std::memcmp(cells[y], g.cells[y], sizeof g.cells[y]) == 0)
            continue;
        for (int x = 0; x < screenw; x++) {
            if (drawn_alike(cells[y][x], g.cells[y][x]))
                continue;
            if (g.drawn.size() < used + cell_bytes)
                g.drawn.resize(used + cell_bytes);
            unsigned char* p = &g.drawn[used];
            cell_draw(cells[y][x], font, font.width, p, font.width);
            const unsigned char* old = &g.shown[cell_offset(g, x, y)];
            bool differs = false;
            for (int r = 0; r < font.height && !differs; r++)
                for (int x8 = 0; x8 < font.width && !differs; x8 += 8)
                    differs = load(p + r * font.width + x8, font.width - x8) !=
                              load(old + static_cast<size_t>(r) * g.width + x8, font.width - x8);
            if (differs) {
                g.changes.push_back(y * screenw + x);
                used += cell_bytes;
            }
        }
    }
}

// Puts the changes found into the picture shown.
void apply_changes(gif_writer& g)
{
    const tfont& font = *g.font;
    const size_t cell_bytes = static_cast<size_t>(font.width) * font.height;
    for (size_t i = 0; i < g.changes.size(); i++) {
        const int x = g.changes[i] % screenw, y = g.changes[i] / screenw;
        unsigned char* out = &g.shown[cell_offset(g, x, y)];
        for (int r = 0; r < font.height; r++)
            copy_pixels(out + static_cast<size_t>(r) * g.width, &g.drawn[i * cell_bytes + r * font.width], font.width);
        g.dirty[y][x] = true;
        int* cells = g.dirty_cells[y];
        if (cells[0] == cells[1]) {
            cells[0] = x;
            cells[1] = x + 1;
        } else {
            cells[0] = std::min(cells[0], x);
            cells[1] = std::max(cells[1], x + 1);
        }
    }
}

// A frame's rectangle up to this many pixels is one span: a small frame is
// best written whole, the pixels that do not change left to the encoder.
constexpr int whole_frame = 4096;

// 0x80 in each of the eight bytes of x that is not 0.
uint64_t differing_bytes(uint64_t x)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return (((x & low7) + low7) | x) & ~low7;
}

// The first byte in memory order marked in d, taken out of it.
int take_byte(uint64_t& d)
{
    if constexpr (std::endian::native == std::endian::little) {
        const int k = std::countr_zero(d) / 8;
        d &= d - 1;
        return k;
    } else {
        const int k = std::countl_zero(d) / 8;
        d &= ~(uint64_t(0x80) << (56 - 8 * k));
        return k;
    }
}

// The first pixel of [from, to) that differs between now and was, or to.
int first_change(const unsigned char* now, const unsigned char* was, int from, int to)
{
    for (int x = from; x < to; x += 8) {
        if (uint64_t d = differing_bytes(load(now + x, to - x) ^ load(was + x, to - x)))
            return x + take_byte(d);
    }
    return to;
}

// The last pixel of [from, to) that differs between now and was, or from - 1.
int last_change(const unsigned char* now, const unsigned char* was, int from, int to)
{
    for (int x = to; x > from; x -= 8) {
        const int n = std::min(8, x - from);
        for (int k = x - 1; k >= x - n; k--)
            if (now[k] != was[k])
                return k;
    }
    return from - 1;
}

// The n pixels now, each with gif_unchanged where it is as it was, into
// out: eight at a time, a byte's high bit set where the two are equal.
void mark_unchanged(unsigned char* out, const unsigned char* now, const unsigned char* was, int n)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, now + i, 8);
        std::memcpy(&b, was + i, 8);
        const uint64_t x = a ^ b;
        const uint64_t equal = ~(((x & low7) + low7) | x | low7);
        const uint64_t v = a | (equal >> 3);  // 0x80 to gif_unchanged
        std::memcpy(out + i, &v, 8);
    }
    for (; i < n; i++)
        out[i] = static_cast<unsigned char>(now[i] | (now[i] == was[i] ? gif_unchanged : 0));
}

// Nothing dirty.
void clean(gif_writer& g)
{
    for (int cy = 0; cy < screenh; cy++) {
        std::fill(g.dirty[cy] + g.dirty_cells[cy][0], g.dirty[cy] + g.dirty_cells[cy][1], false);
        g.dirty_cells[cy][0] = g.dirty_cells[cy][1] = 0;
    }
}

// Each row of cells as its runs of dirty cells, [first, end) in pixels,
// into runs (ends marked by counts); the number of runs.
int dirty_runs(const gif_writer& g, int cy, int runs[screenw + 1][2])
{
    int n = 0;
    for (int cx = g.dirty_cells[cy][0]; cx < g.dirty_cells[cy][1];) {
        if (!g.dirty[cy][cx]) {
            cx++;
            continue;
        }
        int end = cx;
        while (end < g.dirty_cells[cy][1] && g.dirty[cy][end])
            end++;
        runs[n][0] = cx * g.font->width;
        runs[n][1] = end * g.font->width;
        n++;
        cx = end;
    }
    return n;
}

// The frame made of the difference between g.base and g.shown, into f; the
// base is then the picture shown. False when they do not differ.
bool diff_frame(gif_writer& g, tgif_frame& f)
{
    const int ch = g.font->height;
    int runs[screenh][screenw + 1][2];
    int run_count[screenh];
    int x0 = g.width, y0 = g.height, x1 = -1, y1 = -1;
    unsigned colours = 0;
    for (int cy = 0; cy < screenh; cy++) {
        run_count[cy] = dirty_runs(g, cy, runs[cy]);
        if (run_count[cy] == 0)
            continue;
        for (int y = cy * ch; y < (cy + 1) * ch; y++) {
            const unsigned char* now = &g.shown[static_cast<size_t>(y) * g.width];
            const unsigned char* was = &g.base[static_cast<size_t>(y) * g.width];
            bool differs = false;
            for (int i = 0; i < run_count[cy]; i++) {
                const int from = runs[cy][i][0], to = runs[cy][i][1];
                // Eight pixels at a time: most are the same.
                for (int x = from; x < to; x += 8) {
                    const uint64_t a = load(now + x, to - x), b = load(was + x, to - x);
                    if (a == b)
                        continue;
                    differs = true;
                    for (uint64_t d = differing_bytes(a ^ b); d;) {
                        const int k = take_byte(d);
                        colours |= 1u << now[x + k];
                        x0 = std::min(x0, x + k);
                        x1 = std::max(x1, x + k);
                    }
                }
            }
            if (differs) {
                y0 = std::min(y0, y);
                y1 = y;
            }
        }
    }
    if (x1 < 0)
        return false;
    f.x = x0;
    f.y = y0;
    f.width = x1 - x0 + 1;
    f.height = y1 - y0 + 1;
    f.transparent = -1;
    for (int c = 0; c < 16 && f.transparent < 0; c++)
        if (!(colours & (1u << c)))
            f.transparent = c;
    // The spans: the whole rectangle, or each row's runs of dirty cells
    // less the pixels at their ends that stay.
    f.spans.clear();
    g.segments.clear();
    const bool whole = f.transparent < 0 || f.width * f.height <= whole_frame;
    for (int y = y0; y <= y1; y++) {
        const int cy = y / ch;
        const unsigned char* now = &g.shown[static_cast<size_t>(y) * g.width];
        const unsigned char* was = &g.base[static_cast<size_t>(y) * g.width];
        const int whole_row[1][2] = {{x0, x1 + 1}};
        const int (*row_runs)[2] = whole ? whole_row : runs[cy];
        for (int i = 0; i < (whole ? 1 : run_count[cy]); i++) {
            int from = std::max(x0, row_runs[i][0]), to = std::min(x1 + 1, row_runs[i][1]);
            if (!whole) {
                from = first_change(now, was, from, to);
                to = last_change(now, was, from, to) + 1;
            }
            if (from >= to)
                continue;
            const uint32_t at = static_cast<uint32_t>((y - y0) * f.width + from - x0);
            if (!f.spans.empty() && f.spans.back().at + f.spans.back().length == at)
                f.spans.back().length += static_cast<uint32_t>(to - from);
            else
                f.spans.push_back({at, static_cast<uint32_t>(to - from)});
            g.segments.push_back({y, from, to});
        }
    }
    size_t used = 0;
    for (const tsegment& r : g.segments)
        used += static_cast<size_t>(r.to - r.from);
    f.pixels.resize(used);
    used = 0;
    for (const tsegment& r : g.segments) {
        const size_t row = static_cast<size_t>(r.y) * g.width;
        mark_unchanged(&f.pixels[used], &g.shown[row + r.from], &g.base[row + r.from], r.to - r.from);
        used += static_cast<size_t>(r.to - r.from);
    }
    // The base is the picture now, and nothing differs.
    for (int cy = 0; cy < screenh; cy++)
        for (int i = 0; i < run_count[cy]; i++)
            for (int y = cy * ch; y < (cy + 1) * ch; y++) {
                const size_t at = static_cast<size_t>(y) * g.width + runs[cy][i][0];
                std::memcpy(&g.base[at], &g.shown[at], static_cast<size_t>(runs[cy][i][1] - runs[cy][i][0]));
            }
    clean(g);
    return true;
}

// The first frame: the whole picture.
void first_frame(gif_writer& g, tgif_frame& f)
{
    f.x = f.y = 0;
    f.width = g.width;
    f.height = g.height;
    f.transparent = -1;
    f.spans.assign(1, {0, static_cast<uint32_t>(g.width) * g.height});
    f.pixels = g.shown;
    g.base = g.shown;
    g.based = true;
    clean(g);
}

// The frame waiting, with its delay up to GIF time at, into g.frame.
void hand_out(gif_writer& g, long long at)
{
    g.waiting.delay = centiseconds(at) - centiseconds(g.waiting_at);
    std::swap(g.waiting, g.frame);
    g.waits = false;
    g.frames++;
}

// The frame being made is done: when it draws anything it waits for its
// delay, and the frame that waited before it, now given its delay, is
// made (true).
bool keep(gif_writer& g)
{
    if (!g.based)
        first_frame(g, g.next);
    else if (!diff_frame(g, g.next))
        return false;
    const bool made = g.waits;
    if (made)
        hand_out(g, g.at);
    std::swap(g.next, g.waiting);
    g.waits = true;
    g.waiting_at = g.at;
    return made;
}

void draw_whole(gif_writer& g)
{
    page_draw(g.cells, *g.font, g.font->width, g.shown);
}

// The first screen of the part, from the run's time clock.
void begin(gif_writer& g, long long clock)
{
    draw_whole(g);
    g.clock = clock;
    g.at = 0;
    g.started = true;
}

}  // namespace

void gif_start(gif_writer& g, const tfont& font, const tgif_part& part)
{
    g.font = &font;
    g.part = part;
    g.width = screenw * font.width;
    g.height = screenh * font.height;
    g.held = false;
    g.started = false;
    g.based = false;
    g.waits = false;
    g.ending = false;
    g.frames = 0;
    std::memset(g.dirty, 0, sizeof g.dirty);
    std::memset(g.dirty_cells, 0, sizeof g.dirty_cells);
}

bool gif_screen(gif_writer& g, long long ms, const tsym cells[][screenw])
{
    if (ms >= g.part.to)
        return false;
    if (!g.started) {
        if (ms <= g.part.from || !g.held) {
            std::memcpy(g.cells, cells, sizeof g.cells);
            g.held = true;
            if (ms > g.part.from)
                begin(g, ms);
            return false;
        }
        begin(g, g.part.from);
    }
    find_changes(g, cells);
    std::memcpy(g.cells, cells, sizeof g.cells);
    if (g.changes.empty())
        return false;
    const long long at = g.at + std::min(ms - g.clock, g.part.idle);
    const long long shown_for = centiseconds(at) - centiseconds(g.at);
    // A frame too short to keep takes the new screen in and starts again
    // from its time, the one before it waiting longer; but the first frame,
    // which starts the GIF, keeps its time.
    const bool made = shown_for >= shortest_delay || (!g.based && shown_for > 0) ? keep(g) : false;
    apply_changes(g);
    g.clock = ms;
    g.at = at;
    return made;
}

bool gif_end(gif_writer& g, long long ms)
{
    const long long end = std::min(ms, g.part.to);
    if (!g.started) {
        if (!g.held || end <= g.part.from)
            return false;
        begin(g, g.part.from);
    }
    if (!g.ending) {
        g.ending = true;
        g.end_at = g.at + std::min(end - g.clock, g.part.idle);
        if (keep(g))
            return true;
    }
    if (!g.waits)
        return false;
    hand_out(g, g.end_at);
    return true;
}
