// The changes form: what turns one screen into another on a terminal that
// shows the first, in few bytes. Cells go out one colour at a time, since a
// frame has few colours and each change of colour costs more than the extra
// cursor moves; within a colour, in reading order or, in a cast, along a
// walk from each cell to the one cheapest to reach, whichever is shorter.
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "sgr.h"
#include "sgr_cursor.h"

namespace {

using todo_grid = bool[screenh][screenw];

bool same(const tsym& a, const tsym& b)
{
    return a.sym == b.sym && (a.attr & 0xFF) == (b.attr & 0xFF);
}

int colour_of(const tsym& c)
{
    return c.attr & 0xFF;
}

// What writing the cells from the cursor up to x would cost (the unchanged
// ones in between, as they are now), or -1 if that is no way to get there or
// would cost more than limit.
int fill_cost(const sgr_state& s, const tsym row[], int x, int y, int limit)
{
    // Each cell is a byte at least.
    if (s.x < 0 || s.y != y || s.x > x || x - s.x > limit)
        return -1;
    std::string out;
    sgr_state t = s;
    for (int i = s.x; i < x; i++)
        sgr_put_cell(out, t, row[i]);
    int c = sgr_cost(s, out);
    return c <= limit ? c : -1;
}

// Writes the cells from the cursor up to x again, so the cursor reaches x;
// calls sent(i) for each one that was still to send.
template <typename Sent>
void fill(std::string& out, sgr_state& s, const tsym row[], bool todo[], int x, Sent sent)
{
    for (int i = s.x; i < x; i++) {
        if (todo[i]) {
            todo[i] = false;
            sent(i);
        }
        sgr_put_cell(out, s, row[i]);
    }
}

// The colour to send next: the terminal's own if a cell still to send has
// it, so no colour change comes first; else that of the first such cell.
int next_colour(const sgr_state& s, const tsym after[][screenw], const todo_grid& todo)
{
    int first = -1;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            if (!todo[y][x])
                continue;
            int attr = colour_of(after[y][x]);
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
int send_in_order(std::string& out, sgr_state& s, const tsym after[][screenw], todo_grid& todo, int colour)
{
    int sent = 0;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            if (!todo[y][x] || colour_of(after[y][x]) != colour)
                continue;
            if (s.x != x || s.y != y) {
                sgr_path move = sgr_best_path(s, x, y);
                if (fill_cost(s, after[y], x, y, move.cost) >= 0)
                    fill(out, s, after[y], todo[y], x, [&](int) { sent++; });
                else
                    sgr_follow(out, s, move, x, y);
            }
            todo[y][x] = false;
            sent++;
            sgr_put_cell(out, s, after[y][x]);
        }
    return sent;
}

// The cells of one colour still to send, as bits per row.
struct pending_cells {
    uint64_t bits[screenh][2];  // bit x % 64 of word x / 64
    int left;

    bool has(int x, int y) const { return bits[y][x >> 6] >> (x & 63) & 1; }
    void clear(int x, int y)
    {
        if (has(x, y)) {
            bits[y][x >> 6] &= ~(uint64_t{1} << (x & 63));
            left--;
        }
    }
};

// The cell to go to next and how: the least score (the cost, with the
// weight of a cell below one still to send), the first in the search order
// on a tie.
struct next_cell {
    int x, y, cost, score;
    bool fill;
    sgr_path path;
};

// Whether a cell still to send lies in the row above (x, y), at most five
// columns to either side: the cell is then likely the middle of an edge
// whose top is still to come, and going up again later costs more than the
// line feeds going down. A walk that is about to start in such a place
// counts it as a few bytes dearer.
const int above_reach = 5;
const int above_weight = 4;

bool pending_above(const pending_cells& p, int x, int y)
{
    if (y == 0)
        return false;
    for (int i = x - above_reach; i <= x + above_reach; i++)
        if (i >= 0 && i < screenw && p.has(i, y - 1))
            return true;
    return false;
}

// The row's cells in p, against the best so far.
void consider_row(const sgr_state& s, const tsym after[][screenw], const pending_cells& p, int y, next_cell& best)
{
    for (int w = 0; w < 2; w++)
        for (uint64_t bits = p.bits[y][w]; bits; bits &= bits - 1) {
            int x = w * 64 + std::countr_zero(bits);
            // Runs are sent whole from their first cell.
            if (x > 0 && p.has(x - 1, y))
                continue;
            sgr_path path = sgr_best_path(s, x, y);
            int cost = path.cost;
            bool by_fill = false;
            if (y == s.y && x > s.x) {
                int f = fill_cost(s, after[y], x, y, cost);
                if (f >= 0) {
                    cost = f;
                    by_fill = true;
                }
            }
            int score = cost + (pending_above(p, x, y) ? above_weight : 0);
            if (score < best.score)
                best = next_cell{x, y, cost, score, by_fill, path};
        }
}

next_cell cheapest(const sgr_state& s, const tsym after[][screenw], const pending_cells& p)
{
    next_cell best{-1, -1, INT_MAX, INT_MAX, false, {}};
    if (s.x >= 0 && p.has(s.x, s.y)) {
        best.x = s.x;
        best.y = s.y;
        best.cost = best.score = 0;
        return best;
    }
    if (s.x < 0) {
        for (int y = 0; y < screenh; y++)
            consider_row(s, after, p, y, best);
        return best;
    }
    // The cursor's row, the rows below it nearest first, then those above.
    // A row d below costs at least d line feeds or one ESC [ n B, a row above
    // one ESC [ n A, so a row that cannot beat the best is passed over.
    const int feed = 2, csi = 8;
    for (int y = s.y; y < screenh; y++) {
        int d = y - s.y;
        if (d > 0 && (d * feed < csi ? d * feed : csi) >= best.score)
            continue;
        consider_row(s, after, p, y, best);
    }
    if (csi < best.score)
        for (int y = s.y - 1; y >= 0; y--)
            consider_row(s, after, p, y, best);
    return best;
}

// Sends the cells still to send that have colour a run at a time, going
// each time to the run cheapest to reach from the cursor (by a cursor move
// or by writing a short gap's cells again), runs below others weighed as
// pending_above says. A cast's frames change along the edges of what
// is seen, which run across rows: this follows them instead of crossing
// the screen from one edge to the next. Returns the number of cells sent.
int send_by_walk(std::string& out, sgr_state& s, const tsym after[][screenw], todo_grid& todo, int colour)
{
    pending_cells p{};
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            if (todo[y][x] && colour_of(after[y][x]) == colour) {
                p.bits[y][x >> 6] |= uint64_t{1} << (x & 63);
                p.left++;
            }
    int sent = 0;
    while (p.left > 0) {
        next_cell n = cheapest(s, after, p);
        if (n.cost > 0) {
            if (n.fill) {
                int y = n.y;
                fill(out, s, after[y], todo[y], n.x, [&](int i) {
                    sent++;
                    p.clear(i, y);
                });
            } else {
                sgr_follow(out, s, n.path, n.x, n.y);
            }
        }
        todo[n.y][n.x] = false;
        p.clear(n.x, n.y);
        sent++;
        sgr_put_cell(out, s, after[n.y][n.x]);
    }
    return sent;
}

using send_colour = int (*)(std::string&, sgr_state&, const tsym[][screenw], todo_grid&, int);

void send_all(std::string& out, sgr_state& s, const tsym after[][screenw], todo_grid& todo, int left, send_colour send)
{
    while (left > 0)
        left -= send(out, s, after, todo, next_colour(s, after, todo));
}

}  // namespace

void sgr_changes(std::string& out, sgr_state& s, const tsym before[][screenw], const tsym after[][screenw])
{
    todo_grid todo;
    int left = 0;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            todo[y][x] = !before || !same(before[y][x], after[y][x]);
            left += todo[y][x];
        }
    if (!s.mode.cast) {
        send_all(out, s, after, todo, left, send_in_order);
        return;
    }
    todo_grid again;
    std::memcpy(again, todo, sizeof todo);
    std::string walked;
    sgr_state walk = s;
    send_all(walked, walk, after, again, left, send_by_walk);
    std::string ordered;
    send_all(ordered, s, after, todo, left, send_in_order);
    if (sgr_cost(walk, walked) < sgr_cost(s, ordered)) {
        out += walked;
        s = walk;
    } else {
        out += ordered;
    }
}
