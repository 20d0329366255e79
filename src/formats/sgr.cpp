#include "sgr.h"

#include <cstdio>

#include "colors.h"
#include "cp437.h"

namespace {

int fg_code(int attr)
{
    int t = color_terminal(attr & 0xF);
    return t < 8 ? 30 + t : 90 + t - 8;
}

int bg_code(int attr)
{
    int t = color_terminal((attr >> 4) & 0xF);
    return t < 8 ? 40 + t : 100 + t - 8;
}

bool same(const con_cell& a, const con_cell& b)
{
    return a.ch == b.ch && (a.attr & 0xFF) == (b.attr & 0xFF);
}

// Writes the cell at the cursor, which moves on.
void put_cell(std::string& out, sgr_state& s, const con_cell& c)
{
    sgr_color(out, s, c.attr);
    sgr_glyph(out, s.mode.utf8, static_cast<unsigned char>(c.ch));
    if (s.x >= 0 && s.x + 1 < con_w) {
        s.x++;
    } else {
        s.x = -1;
        s.y = -1;
    }
}

}  // namespace

sgr_state sgr_start(sgr_mode mode)
{
    return sgr_state{mode, -1, -1, -1};
}

void sgr_glyph(std::string& out, bool utf8, unsigned char g)
{
    if (!utf8) {
        out += cp437_ascii[g];
        return;
    }
    char u[3];
    out.append(u, static_cast<size_t>(cp437_utf8(g, u)));
}

void sgr_color(std::string& out, sgr_state& s, int attr)
{
    if (!s.mode.color)
        return;
    attr &= 0xFF;
    int changed = s.attr < 0 ? 0xFF : s.attr ^ attr;
    char code[16];
    int n = 0;
    if ((changed & 0x0F) && (changed & 0xF0))
        n = std::snprintf(code, sizeof code, "\033[%d;%dm", fg_code(attr), bg_code(attr));
    else if (changed & 0x0F)
        n = std::snprintf(code, sizeof code, "\033[%dm", fg_code(attr));
    else if (changed & 0xF0)
        n = std::snprintf(code, sizeof code, "\033[%dm", bg_code(attr));
    out.append(code, static_cast<size_t>(n));
    s.attr = attr;
}

void sgr_reset(std::string& out, sgr_state& s)
{
    if (s.mode.color && s.attr >= 0)
        out += "\033[0m";
    s.attr = -1;
}

void sgr_goto(std::string& out, sgr_state& s, int x, int y)
{
    if (s.x == x && s.y == y)
        return;
    char code[16];
    int n = std::snprintf(code, sizeof code, "\033[%d;%dH", y + 1, x + 1);
    out.append(code, static_cast<size_t>(n));
    s.x = x;
    s.y = y;
}

std::string sgr_page(const con_cell cells[][con_w], sgr_mode mode)
{
    std::string out;
    out.reserve(con_h * (con_w * 4 + 8));
    sgr_state s = sgr_start(mode);
    for (int y = 0; y < con_h; y++) {
        for (int x = 0; x < con_w; x++)
            put_cell(out, s, cells[y][x]);
        sgr_reset(out, s);
        out += '\n';
    }
    return out;
}

namespace {

// What bytes cost where they go: in a cast's JSON strings an escape
// character takes six bytes and the other control characters made here two.
int cost(const sgr_state& s, const std::string& bytes)
{
    int n = static_cast<int>(bytes.size());
    if (!s.mode.cast)
        return n;
    for (char c : bytes) {
        if (c == '\033')
            n += 5;
        else if (c == '\b' || c == '\n' || c == '\r' || c == '\t')
            n += 1;
    }
    return n;
}

std::string horizontal_plain(int from, int x)
{
    if (x == from)
        return "";
    if (x < from && from - x <= 3)
        return std::string(static_cast<size_t>(from - x), '\b');
    int n = x > from ? x - from : from - x;
    char c[16];
    if (n == 1)
        std::snprintf(c, sizeof c, "\033[%c", x > from ? 'C' : 'D');
    else
        std::snprintf(c, sizeof c, "\033[%d%c", n, x > from ? 'C' : 'D');
    return c;
}

// Tab stops every 8 columns, as a terminal has them from the start; only
// those short of the last one count, since past it terminals of other widths
// stop elsewhere.
const int tab_width = 8;
const int last_tab = (con_w - 1) / tab_width * tab_width;

// A move along the row from column from to x. In a cast, where a tab weighs
// two bytes and a forward move nine or more, also tabs forward followed by
// the rest of the way.
std::string horizontal(const sgr_state& s, int from, int x)
{
    std::string best = horizontal_plain(from, x);
    if (!s.mode.cast || x <= from)
        return best;
    std::string tabs;
    for (int t = (from / tab_width + 1) * tab_width; t <= last_tab && t <= x + 3; t += tab_width) {
        tabs += '\t';
        std::string m = tabs + horizontal_plain(t, x);
        if (cost(s, m) < cost(s, best))
            best = m;
    }
    return best;
}

// The cheapest way from where the terminal's cursor is to (x, y): an absolute
// move, or one relative to the cursor when it is known.
std::string cursor_move(const sgr_state& s, int x, int y)
{
    char code[32];
    std::snprintf(code, sizeof code, "\033[%d;%dH", y + 1, x + 1);
    std::string best = code;
    if (s.x < 0)
        return best;
    auto consider = [&](const std::string& m) {
        if (cost(s, m) < cost(s, best))
            best = m;
    };
    if (y == s.y) {
        consider(horizontal(s, s.x, x));
        if (s.mode.cast && x < s.x) {
            std::string back(1, '\r');
            consider(back += horizontal(s, 0, x));
        }
    } else if (y > s.y) {
        // A carriage return and line feeds reach the start of a row below
        // even through a terminal driver that adds a return to each feed; a
        // cast's player gets the bytes as they are, so there line feeds alone
        // go straight down. There is a row below, so nothing scrolls.
        std::string feeds(static_cast<size_t>(y - s.y), '\n');
        char c[16];
        std::snprintf(c, sizeof c, y - s.y == 1 ? "\033[B" : "\033[%dB", y - s.y);
        std::string down = s.mode.cast && cost(s, feeds) < cost(s, c) ? feeds : c;
        consider(down + horizontal(s, s.x, x));
        consider("\r" + feeds + horizontal(s, 0, x));
    } else if (s.mode.cast) {
        char c[16];
        std::snprintf(c, sizeof c, s.y - y == 1 ? "\033[A" : "\033[%dA", s.y - y);
        consider(c + horizontal(s, s.x, x));
    }
    return best;
}

// What writing the cells from the cursor up to x would cost (the unchanged
// ones in between), or -1 if that is no way to get there.
int fill_cost(const sgr_state& s, const con_cell row[], int x, int y)
{
    if (s.x < 0 || s.y != y || s.x > x)
        return -1;
    std::string out;
    sgr_state t = s;
    for (int i = s.x; i < x; i++)
        put_cell(out, t, row[i]);
    return cost(s, out);
}

}  // namespace

namespace {

// The colour to send next: the terminal's own if a cell still to send has
// it, so no colour change comes first; else that of the first such cell.
int next_colour(const sgr_state& s, const con_cell after[][con_w], const bool todo[][con_w])
{
    int first = -1;
    for (int y = 0; y < con_h; y++)
        for (int x = 0; x < con_w; x++) {
            if (!todo[y][x])
                continue;
            int attr = after[y][x].attr & 0xFF;
            if (attr == s.attr)
                return attr;
            if (first < 0)
                first = attr;
        }
    return first;
}

// Sends the cells still to send that have colour, in reading order; each
// gap before one is crossed by the cheaper of a cursor move and writing the
// cells in it again (their new contents, so cells of other colours in the
// gap are sent too). Returns the number of cells sent.
int send_colour(std::string& out, sgr_state& s, const con_cell after[][con_w], bool todo[][con_w], int colour)
{
    int sent = 0;
    for (int y = 0; y < con_h; y++)
        for (int x = 0; x < con_w; x++) {
            if (!todo[y][x] || (after[y][x].attr & 0xFF) != colour)
                continue;
            if (s.x != x || s.y != y) {
                std::string move = cursor_move(s, x, y);
                int fill = fill_cost(s, after[y], x, y);
                if (fill >= 0 && fill <= cost(s, move)) {
                    for (int i = s.x; i < x; i++) {
                        sent += todo[y][i];
                        todo[y][i] = false;
                        put_cell(out, s, after[y][i]);
                    }
                } else {
                    out += move;
                    s.x = x;
                    s.y = y;
                }
            }
            todo[y][x] = false;
            sent++;
            put_cell(out, s, after[y][x]);
        }
    return sent;
}

}  // namespace

void sgr_changes(std::string& out, sgr_state& s, const con_cell before[][con_w], const con_cell after[][con_w])
{
    bool todo[con_h][con_w];
    int left = 0;
    for (int y = 0; y < con_h; y++)
        for (int x = 0; x < con_w; x++) {
            todo[y][x] = !before || !same(before[y][x], after[y][x]);
            left += todo[y][x];
        }
    // One colour at a time: a frame has few colours, and each change of
    // colour costs more than the extra cursor moves.
    while (left > 0)
        left -= send_colour(out, s, after, todo, next_colour(s, after, todo));
}
