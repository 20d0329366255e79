#include "sgr_cursor.h"

#include <cstdio>

namespace {

struct weights {
    int esc;      // an escape character
    int control;  // a carriage return, line feed, tab or backspace
};

weights weigh(const sgr_state& s)
{
    return s.mode.cast ? weights{6, 2} : weights{1, 1};
}

int digits(int n)
{
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// ESC [ n letter, n left out when it is 1.
int csi_cost(weights w, int n)
{
    return w.esc + 2 + (n == 1 ? 0 : digits(n));
}

void csi(std::string& out, int n, char letter)
{
    char c[16];
    int len = n == 1 ? std::snprintf(c, sizeof c, "\033[%c", letter) : std::snprintf(c, sizeof c, "\033[%d%c", n, letter);
    out.append(c, static_cast<size_t>(len));
}

// dx columns along the row: backspaces for up to three back, else ESC [ n C
// or ESC [ n D.
int columns_cost(weights w, int dx)
{
    if (dx == 0)
        return 0;
    if (dx < 0 && dx >= -3)
        return -dx * w.control;
    return csi_cost(w, dx > 0 ? dx : -dx);
}

// Tab stops every 8 columns, as a terminal has them from the start; only
// those short of the last one count, since past it terminals of other widths
// stop elsewhere.
const int tab_width = 8;
const int last_tab = (screenw - 1) / tab_width * tab_width;

// The cheapest way along the row from column from to x, into p.
void horizontal(const sgr_state& s, sgr_path& p, int from, int x)
{
    weights w = weigh(s);
    p.tabs = 0;
    p.dx = x - from;
    int best = columns_cost(w, p.dx);
    // In a cast, where a tab weighs two bytes and a forward move nine or
    // more: tabs forward, then the rest of the way.
    if (s.mode.cast && x > from) {
        int tabs = 0;
        for (int t = (from / tab_width + 1) * tab_width; t <= last_tab && t <= x + 3; t += tab_width) {
            tabs++;
            int c = tabs * w.control + columns_cost(w, x - t);
            if (c < best) {
                best = c;
                p.tabs = tabs;
                p.dx = x - t;
            }
        }
    }
    p.cost += best;
}

}  // namespace

void sgr_put_cell(std::string& out, sgr_state& s, const tsym& c)
{
    sgr_color(out, s, c.attr);
    sgr_glyph(out, s.mode.utf8, static_cast<unsigned char>(c.sym));
    if (s.x >= 0 && s.x + 1 < screenw) {
        s.x++;
    } else {
        s.x = -1;
        s.y = -1;
    }
}

int sgr_cost(const sgr_state& s, const std::string& bytes)
{
    const weights w = weigh(s);
    int n = 0;
    for (char c : bytes)
        n += c == '\033' ? w.esc : c == '\b' || c == '\n' || c == '\r' || c == '\t' ? w.control : 1;
    return n;
}

sgr_path sgr_best_path(const sgr_state& s, int x, int y)
{
    weights w = weigh(s);
    sgr_path best{};
    best.absolute = true;
    best.cost = w.esc + 3 + digits(y + 1) + digits(x + 1);
    if (s.x < 0)
        return best;
    auto consider = [&](const sgr_path& p) {
        if (p.cost < best.cost)
            best = p;
    };
    sgr_path p{};
    if (y == s.y) {
        horizontal(s, p, s.x, x);
        consider(p);
        if (s.mode.cast && x < s.x) {
            p = sgr_path{};
            p.cr = true;
            p.cost = w.control;
            horizontal(s, p, 0, x);
            consider(p);
        }
    } else if (y > s.y) {
        // A carriage return and line feeds reach the start of a row below
        // even through a terminal driver that adds a return to each feed; a
        // cast's player gets the bytes as they are, so there line feeds alone
        // go straight down. There is a row below, so nothing scrolls.
        int n = y - s.y;
        p.down = n;
        p.feeds = s.mode.cast && n * w.control < csi_cost(w, n);
        p.cost = p.feeds ? n * w.control : csi_cost(w, n);
        horizontal(s, p, s.x, x);
        consider(p);
        p = sgr_path{};
        p.cr = true;
        p.down = n;
        p.feeds = true;
        p.cost = w.control + n * w.control;
        horizontal(s, p, 0, x);
        consider(p);
    } else if (s.mode.cast) {
        p.up = s.y - y;
        p.cost = csi_cost(w, p.up);
        horizontal(s, p, s.x, x);
        consider(p);
    }
    return best;
}

void sgr_follow(std::string& out, sgr_state& s, const sgr_path& p, int x, int y)
{
    if (p.absolute) {
        sgr_goto(out, s, x, y);
        return;
    }
    if (p.cr)
        out += '\r';
    if (p.down && p.feeds)
        out.append(static_cast<size_t>(p.down), '\n');
    else if (p.down)
        csi(out, p.down, 'B');
    if (p.up)
        csi(out, p.up, 'A');
    out.append(static_cast<size_t>(p.tabs), '\t');
    if (p.dx < 0 && p.dx >= -3)
        out.append(static_cast<size_t>(-p.dx), '\b');
    else if (p.dx)
        csi(out, p.dx > 0 ? p.dx : -p.dx, p.dx > 0 ? 'C' : 'D');
    s.x = x;
    s.y = y;
}
