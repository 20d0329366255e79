// The changes form: what turns one screen into another on a terminal that
// shows the first, in few bytes. Cells go out one colour at a time, since a
// frame has few colours and each change of colour costs more than the extra
// cursor moves; each colour's in reading order, a run of cells at a time,
// reached by the cheapest of a cursor move and writing a short gap's cells
// again (from the cursor, or in a cast from the tab stop before the run).
#include <bit>
#include <cstdint>
#include <cstring>

#include "sgr.h"
#include "sgr_cursor.h"

namespace {

int colour_of(const tsym& c)
{
    return c.attr & 0xFF;
}

const int cells = screenw * screenh;
static_assert(screenw % 8 == 0, "a row is looked at eight cells at a time");

// The changed cells of a frame, y * 80 + x, and which are still to send.
struct tchanges {
    int16_t in_order[cells];   // reading order
    uint8_t colours[cells];    // the colour of each of those
    int16_t next[cells];       // the next one of the same colour, -1 after the last
    int total;                 // of them
    int count;                 // still to send
    int first;                 // in_order[first] is the first one that may be still to send
    int left[256];             // cells of each colour still to send
    int16_t head[256];         // the first of each colour (when left says there is one)
    bool todo[cells + 8];      // eight more, that a run's flags may be cleared eight at a time
};

void find_changes(tchanges& c, tsym shown[][screenw], const tsym after[][screenw])
{
    // The changed cells in reading order. Most of a frame stays as it was: a
    // row, then eight cells of a row that changed, that do are passed over
    // after one compare of their bytes (bytes between the fields, if a cell
    // had any, could only make them look changed; each cell's fields then
    // decide).
    c.total = 0;
    int16_t last[256];  // the last cell of each colour so far
    const int eight = 8;
    for (int y = 0; y < screenh; y++) {
        const tsym* row = after[y];
        tsym* was = shown ? shown[y] : nullptr;
        if (was && std::memcmp(was, row, sizeof(tsym) * screenw) == 0)
            continue;
        for (int x = 0; x < screenw; x += eight) {
            if (was && std::memcmp(was + x, row + x, sizeof(tsym) * eight) == 0)
                continue;
            // The changed ones of the eight as bits, made without branches.
            unsigned changed = was ? 0 : 0xFF;
            for (int i = 0; was && i < eight; i++) {
                unsigned glyph = was[x + i].sym != row[x + i].sym;
                unsigned colour = ((was[x + i].attr ^ row[x + i].attr) & 0xFF) != 0;
                changed |= (glyph | colour) << i;
            }
            for (; changed; changed &= changed - 1) {
                int i = x + std::countr_zero(changed);
                int colour = colour_of(row[i]);
                int k = c.total++;
                c.todo[y * screenw + i] = true;
                c.in_order[k] = static_cast<int16_t>(y * screenw + i);
                c.colours[k] = static_cast<uint8_t>(colour);
                c.next[k] = -1;
                // Each colour's cells, a list in reading order.
                if (c.left[colour]++ == 0)
                    c.head[colour] = static_cast<int16_t>(k);
                else
                    c.next[last[colour]] = static_cast<int16_t>(k);
                last[colour] = static_cast<int16_t>(k);
            }
            if (was)
                std::memcpy(was + x, row + x, sizeof(tsym) * eight);
        }
    }
    c.count = c.total;
    c.first = 0;
}

// The colour to send next: the terminal's own if a cell still to send has
// it, so no colour change comes first; else that of the first such cell.
int next_colour(const sgr_state& s, tchanges& c)
{
    if (s.attr >= 0 && c.left[s.attr] > 0)
        return s.attr;
    while (!c.todo[c.in_order[c.first]])
        c.first++;
    return c.colours[c.first];
}

// Cell i, of colour, is sent.
void sent(tchanges& c, int i, int colour)
{
    c.todo[i] = false;
    c.left[colour]--;
    c.count--;
}

// The n cells from i on, all of colour, are sent: their flags cleared eight
// at a time, the flags after them kept.
void run_sent(tchanges& c, int i, int n, int colour)
{
    static_assert(std::endian::native == std::endian::little, "flag k of eight is byte k");
    c.left[colour] -= n;
    c.count -= n;
    for (int done = 0; done < n; done += 8) {
        int k = n - done < 8 ? n - done : 8;
        uint64_t eight;
        std::memcpy(&eight, c.todo + i + done, sizeof eight);
        eight = k == 8 ? 0 : eight & ~uint64_t{0} << (8 * k);
        std::memcpy(c.todo + i + done, &eight, sizeof eight);
    }
}

// The bytes of the changes as they are made, appended to the string a
// buffer at a time.
struct tbuffer {
    std::string& out;
    char* bytes;
    int size;
    int n;

    // Where k more bytes (k at most size) may be written.
    char* room(int k)
    {
        if (n + k > size) {
            out.append(bytes, static_cast<size_t>(n));
            n = 0;
        }
        return bytes + n;
    }
    void done() { out.append(bytes, static_cast<size_t>(n)); }
};

// The weight of writing the cells from column from up to x of row with the
// terminal as s has it (after any move to from, which keeps its colours),
// or some weight of at least limit.
int cells_cost(const sgr_state& s, const tsym row[], int from, int x, int limit = 1 << 30)
{
    return sgr_cells_cost(s, row + from, x - from + 1, limit);
}

// Writes the n cells from (x, y) on. The cursor gets to x by the cheapest
// of three ways, each weighed from the bytes it writes: the best cursor move
// to x; writing the cells from the cursor up to x again, when it is on the
// row before x; or, in a cast, the best move to the tab stop before x and
// writing the cells from there. Cells written again get their new contents,
// so cells of other colours among them are sent too.
void send_run(tbuffer& out, sgr_state& s, const tsym row[], tchanges& c, int x, int y, int n)
{
    int land = x;  // where the cursor is moved to, to write from there on
    if (s.x != x || s.y != y) {
        sgr_path move = sgr_best_path(s, x, y);
        int best = move.cost + cells_cost(s, row, x, x);
        // Each cell written again is a byte at least.
        if (s.y == y && s.x >= 0 && s.x < x && x - s.x < best) {
            int cost = cells_cost(s, row, s.x, x, best + 1);
            if (cost <= best) {
                best = cost;
                land = s.x;
            }
        }
        // The cells from the stop first, as a move there is a byte at least.
        int stop = x / 8 * 8;
        if (s.mode.cast && stop < x && (stop != s.x || s.y != y) && x - stop + 1 < best - 1) {
            int cells = cells_cost(s, row, stop, x, best - 1);
            if (cells < best - 1) {
                sgr_path to_stop = sgr_best_path(s, stop, y);
                if (to_stop.cost + cells < best) {
                    land = stop;
                    move = to_stop;
                }
            }
        }
        if (land != s.x || s.y != y)
            out.n += sgr_path_bytes(out.room(sgr_move_room), s, move, land, y);
        for (int i = land; i < x; i++)
            if (c.todo[y * screenw + i])
                sent(c, y * screenw + i, colour_of(row[i]));
    }
    run_sent(c, y * screenw + x, n, colour_of(row[x]));
    out.n += sgr_cells_bytes(out.room(screenw * sgr_cell_room), s, row + land, x + n - land);
}

}  // namespace

void sgr_changes(std::string& out, sgr_state& s, tsym shown[][screenw], const tsym after[][screenw])
{
    // Kept from call to call, as every flag and count in it is back to 0 when
    // a call ends: all the cells found are sent.
    static thread_local tchanges c;
    find_changes(c, shown, after);
    char bytes[16384];
    tbuffer buffer{out, bytes, sizeof bytes, 0};
    while (c.count > 0) {
        int colour = next_colour(s, c);
        for (int k = c.head[colour]; c.left[colour] > 0; k = c.next[k]) {
            int i = c.in_order[k];
            if (!c.todo[i])
                continue;
            // The run of cells of this colour still to send from there on.
            int x = i % screenw, y = i / screenw, n = 1;
            while (x + n < screenw && c.next[k] == k + 1 && c.in_order[k + 1] == i + n && c.todo[i + n]) {
                k++;
                n++;
            }
            send_run(buffer, s, after[y], c, x, y, n);
        }
    }
    buffer.done();
}
