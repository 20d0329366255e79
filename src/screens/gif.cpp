#include "gif.h"

#include <algorithm>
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
                differs = std::memcmp(p + r * font.width, old + static_cast<size_t>(r) * g.width, font.width) != 0;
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
            std::memcpy(out + static_cast<size_t>(r) * g.width, &g.drawn[i * cell_bytes + r * font.width], font.width);
        g.dirty[y][x] = true;
    }
}

// A frame's rectangle up to this many pixels is one span: a small frame is
// best written whole, the pixels that do not change left to the encoder.
constexpr int whole_frame = 4096;

// The frame made of the difference between g.base and g.shown, into f; the
// base is then the picture shown. False when they do not differ.
bool diff_frame(gif_writer& g, tgif_frame& f)
{
    const tfont& font = *g.font;
    const int cw = font.width, ch = font.height;
    int x0 = g.width, y0 = g.height, x1 = -1, y1 = -1;
    unsigned colours = 0;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            if (!g.dirty[y][x])
                continue;
            const size_t at = cell_offset(g, x, y);
            bool differs = false;
            for (int r = 0; r < ch; r++) {
                const unsigned char* now = &g.shown[at + static_cast<size_t>(r) * g.width];
                const unsigned char* was = &g.base[at + static_cast<size_t>(r) * g.width];
                if (std::memcmp(now, was, cw) == 0)
                    continue;
                for (int c = 0; c < cw; c++)
                    if (now[c] != was[c]) {
                        colours |= 1u << now[c];
                        x0 = std::min(x0, x * cw + c);
                        x1 = std::max(x1, x * cw + c);
                    }
                y0 = std::min(y0, y * ch + r);
                y1 = std::max(y1, y * ch + r);
                differs = true;
            }
            if (!differs)
                g.dirty[y][x] = false;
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
    f.spans.clear();
    f.pixels.clear();
    const bool whole = f.transparent < 0 || f.width * f.height <= whole_frame;
    for (int y = y0; y <= y1; y++) {
        const int cy = y / ch;
        const unsigned char* now = &g.shown[static_cast<size_t>(y) * g.width];
        const unsigned char* was = &g.base[static_cast<size_t>(y) * g.width];
        // The whole row, or its runs of dirty cells.
        for (int cx = x0 / cw; cx <= x1 / cw;) {
            int end = cx + 1;
            if (whole) {
                end = x1 / cw + 1;
            } else if (!g.dirty[cy][cx]) {
                cx++;
                continue;
            } else {
                while (end < screenw && g.dirty[cy][end])
                    end++;
            }
            const int from = std::max(x0, cx * cw), to = std::min(x1 + 1, end * cw);
            if (from < to) {
                const uint32_t at = static_cast<uint32_t>((y - y0) * f.width + from - x0);
                if (!f.spans.empty() && f.spans.back().at + f.spans.back().length == at)
                    f.spans.back().length += static_cast<uint32_t>(to - from);
                else
                    f.spans.push_back({at, static_cast<uint32_t>(to - from)});
                for (int x = from; x < to; x++)
                    f.pixels.push_back(now[x] != was[x] ? now[x] : gif_unchanged | now[x]);
            }
            cx = end;
        }
    }
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            if (g.dirty[y][x]) {
                const size_t at = cell_offset(g, x, y);
                for (int r = 0; r < ch; r++)
                    std::memcpy(&g.base[at + static_cast<size_t>(r) * g.width], &g.shown[at + static_cast<size_t>(r) * g.width], cw);
                g.dirty[y][x] = false;
            }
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
    std::memset(g.dirty, 0, sizeof g.dirty);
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
