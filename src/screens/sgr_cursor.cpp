#include "sgr_cursor.h"

#include <cstdint>
#include <cstring>

#include "json_escapes.h"

namespace {

// --- the pieces of a move ------------------------------------------------------

// Bytes of a move with their cost, in room for N.
template <int N>
struct tpiece {
    uint8_t n;
    uint8_t cost;
    char bytes[N];

    void add(char c) { bytes[n++] = c; }
    void add(int count, char c)
    {
        for (int i = 0; i < count; i++)
            add(c);
    }
    // ESC [ v letter, v left out when it is 1.
    void csi(int v, char letter)
    {
        add('\033');
        add('[');
        if (v != 1)
            n = static_cast<uint8_t>(n + sgr_number(bytes + n, v));
        add(letter);
    }
    template <int M>
    void add(const tpiece<M>& p)
    {
        for (int i = 0; i < p.n; i++)
            add(p.bytes[i]);
    }
};

// The way to a row: at most a carriage return and a line feed to each row.
const int rows_room = screenh + 5;
using trows = tpiece<rows_room>;
using tbytes = tpiece<sgr_move_room>;  // room for any way

// Tab stops every 8 columns, as a terminal has them from the start; only
// those short of the last one count, since past it terminals of other widths
// stop elsewhere.
const int tab_width = 8;
const int last_tab = (screenw - 1) / tab_width * tab_width;
const int most_tabs = last_tab / tab_width;

// Backspaces only a few columns back: more of them never beat ESC [ n D.
const int few = 8;

// Writes tabs forward, then dx columns along the row at out: ESC [ n C
// forward; back, ESC [ n D or (with backspaces, at most few) that many
// backspaces. Returns how many bytes; out has room for most_tabs + few.
int put_along(char* out, int tabs, int dx, bool backspaces)
{
    // Whole runs of tabs and backspaces written, the bytes that count kept:
    // no loop to guess the end of.
    std::memcpy(out, "\t\t\t\t\t\t\t\t\t", most_tabs);
    int n = tabs;
    if (dx < 0 && backspaces) {
        std::memcpy(out + n, "\b\b\b\b\b\b\b\b", few);
        return n - dx;
    }
    if (dx == 0)
        return n;
    int v = dx > 0 ? dx : -dx;  // fewer than 100 columns
    out[n++] = '\033';
    out[n++] = '[';
    if (v >= 10)
        out[n++] = static_cast<char>('0' + v / 10);
    if (v != 1)
        out[n++] = static_cast<char>('0' + v % 10);
    out[n++] = dx > 0 ? 'C' : 'D';
    return n;
}

// The cheapest way along a row from one column to another.
struct talong {
    uint8_t cost;
    uint8_t tabs;
    int8_t dx;
    bool backspaces;
};

// The pieces of every move in one mode, kept small so that they stay near
// at hand while ways are compared: the rows with their bytes, the other
// pieces as their costs and what sgr_path_bytes needs to write them.
struct tmoves {
    uint8_t absolute[screenh][screenw];
    trows same;             // no rows
    trows down[screenh];      // n rows down, the cheaper way: ESC [ n B, or line feeds in a cast
    trows up[screenh];        // in a cast: ESC [ n A
    trows cr_down[screenh];   // a carriage return and n rows down (n = 0: the return alone)
    trows cr_up[screenh];     // in a cast: a carriage return and ESC [ n A
    talong along[screenw][screenw];  // from, to
};

// p weighed, and kept in *best if it costs less than what is there (or
// first). The cheapest of a kind is always short: a way of many bytes is
// never the cheapest.
template <int M>
void keep_cheaper(const sgr_state& s, tbytes& p, tpiece<M>& best, bool first)
{
    p.cost = static_cast<uint8_t>(sgr_cost(s, p.bytes, p.n));
    if (p.n <= M && (first || p.cost < best.cost)) {
        best.n = 0;
        best.add(p);
        best.cost = p.cost;
    }
}

void make_along(const sgr_state& s, tmoves& m)
{
    for (int from = 0; from < screenw; from++)
        for (int to = 0; to < screenw; to++) {
            talong& best = m.along[from][to];
            auto consider = [&](int tabs, int dx, bool backspaces) {
                char bytes[sgr_move_room];
                int cost = sgr_cost(s, bytes, static_cast<size_t>(put_along(bytes, tabs, dx, backspaces)));
                if (cost < best.cost)
                    best = talong{static_cast<uint8_t>(cost), static_cast<uint8_t>(tabs), static_cast<int8_t>(dx),
                                  backspaces};
            };
            best.cost = 255;
            consider(0, to - from, false);
            if (to < from && from - to <= few)
                consider(0, to - from, true);
            if (!s.mode.cast)
                continue;
            int tabs = 0;
            for (int stop = (from / tab_width + 1) * tab_width; stop <= last_tab; stop += tab_width) {
                tabs++;
                consider(tabs, to - stop, false);
                if (to < stop && stop - to <= few)
                    consider(tabs, to - stop, true);
            }
        }
}

void make_moves(bool cast, tmoves& m)
{
    sgr_mode mode{true, true};
    mode.cast = cast;
    const sgr_state s = sgr_start(mode);
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            char bytes[sgr_move_room];
            sgr_state from = s;
            int n = sgr_goto_bytes(bytes, from, x, y);
            m.absolute[y][x] = static_cast<uint8_t>(sgr_cost(s, bytes, static_cast<size_t>(n)));
        }
    // A carriage return and line feeds reach the start of a row below even
    // through a terminal driver that adds a return to each feed; a cast's
    // player gets the bytes as they are, so there line feeds alone go
    // straight down. There is a row below, so nothing scrolls.
    for (int n = 0; n < screenh; n++) {
        tbytes p{};
        p.add('\r');
        p.add(n, '\n');
        keep_cheaper(s, p, m.cr_down[n], true);
        if (n == 0)
            continue;
        p = {};
        p.add('\r');
        p.csi(n, 'B');
        keep_cheaper(s, p, m.cr_down[n], false);
        p = {};
        p.csi(n, 'B');
        keep_cheaper(s, p, m.down[n], true);
        if (!cast)
            continue;
        p = {};
        p.add(n, '\n');
        keep_cheaper(s, p, m.down[n], false);
        p = {};
        p.csi(n, 'A');
        keep_cheaper(s, p, m.up[n], true);
        p = {};
        p.add('\r');
        p.csi(n, 'A');
        keep_cheaper(s, p, m.cr_up[n], true);
    }
    make_along(s, m);
}

// Each mode's tables, made when first asked for.
const tmoves& moves_of(const sgr_state& s)
{
    static tmoves cast, plain;
    if (s.mode.cast) {
        static const bool made = (make_moves(true, cast), true);
        return (void)made, cast;
    }
    static const bool made = (make_moves(false, plain), true);
    return (void)made, plain;
}

}  // namespace

int sgr_number(char* out, int n)
{
    char digits[10];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = 0; i < len; i++)
        out[i] = digits[len - 1 - i];
    return len;
}

int sgr_cost(const sgr_state& s, const char* bytes, size_t n)
{
    if (!s.mode.cast)
        return static_cast<int>(n);
    int cost = 0;
    for (size_t i = 0; i < n; i++)
        cost += json_escapes.bytes[static_cast<unsigned char>(bytes[i])][7];
    return cost;
}

int sgr_cost(const sgr_state& s, const std::string& bytes)
{
    return sgr_cost(s, bytes.data(), bytes.size());
}

sgr_path sgr_best_path(const sgr_state& s, int x, int y)
{
    const tmoves& m = moves_of(s);
    sgr_path best{true, m.same.bytes, 0, 0, 0, false, m.absolute[y][x]};
    if (s.x < 0)
        return best;
    // The rows first (none, down or up), with a carriage return before them
    // or not, then the way along the row from where that leaves the cursor.
    auto consider = [&](const trows& rows, int from) {
        const talong& a = m.along[from][x];
        int cost = rows.cost + a.cost;
        if (cost < best.cost)
            best = sgr_path{false, rows.bytes, rows.n, a.tabs, a.dx, a.backspaces, cost};
    };
    if (y >= s.y) {
        consider(y > s.y ? m.down[y - s.y] : m.same, s.x);
        consider(m.cr_down[y - s.y], 0);
    } else if (s.mode.cast) {
        consider(m.up[s.y - y], s.x);
        consider(m.cr_up[s.y - y], 0);
    }
    return best;
}

int sgr_path_bytes(char* out, sgr_state& s, const sgr_path& p, int x, int y)
{
    if (p.absolute)
        return sgr_goto_bytes(out, s, x, y);
    // All the room of the rows' bytes copied, the bytes that count kept.
    std::memcpy(out, p.rows, rows_room);
    int n = p.rows_n + put_along(out + p.rows_n, p.tabs, p.dx, p.backspaces);
    s.x = x;
    s.y = y;
    return n;
}
