// The field of view from precomputed shadows.
//
// A ray's arithmetic depends only on the corner it goes to, relative to the
// centre of the player's cell, never on the map; and a corner is shared by
// up to four targets. So the rays are those to the points (i + 1/2, j + 1/2),
// i = 0..79 and j = 0..24, of the quadrant right of and below the player; the
// other three quadrants are their mirror images. Each is marched once, by
// tools/make_fov_tables.cpp, and what is kept (fov_tables.h) is, for every
// cell (x, y) of the quadrant, which rays are tested in it (not the cell
// where a ray reaches its corner): in each row j of points, one span of
// points i = lo..hi. A ray gets through exactly when none of the cells it is
// tested in stops it, whatever their order.
//
// A frame reads the map once, a column to a word of bits, and then works
// quadrant by quadrant, column by column from the player's outwards. Every
// cell a ray is tested in lies between the player's cell and the ray's point
// in both coordinates, and each is one on from the last in x, in y or in
// both; so when a cell is reached, every cell a ray is tested in before it
// has been. A cell is dead when it stops rays, or when each of the three
// cells nearer the player that a ray can come from is dead (it is in
// shadow). Each cell that stops rays and is not in shadow ORs its spans into
// the stopped rays, and a target is seen when the ray to one of its corners
// is not stopped. The work grows with the cells at the edge of what the
// player sees, not with the rays.
#include "fov.h"

#include <algorithm>
#include <bit>

#include "fov_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using tspan = tfov_span;
constexpr int points_x = screenw;
constexpr int points_y = screenh;
static_assert(points_x == screenw && points_y == screenh);

// The bits below bit n of word k of a row of points: below[k][n].
struct tbelow {
    uint64_t of[2][points_x + 1];
};

constexpr tbelow below = [] {
    tbelow b{};
    for (int k = 0; k < 2; k++)
        for (int n = 0; n <= points_x; n++) {
            const int in_word = std::clamp(n - 64 * k, 0, 64);
            b.of[k][n] = in_word == 64 ? ~uint64_t{0} : (uint64_t{1} << in_word) - 1;
        }
    return b;
}();

// The points of s in word k of a row.
uint64_t span_bits(tspan s, int k)
{
    return below.of[k][s.hi + 1] & ~below.of[k][s.lo];
}

// The spans of the tables as the bits a frame ORs in, made from them at the
// first frame (about 0.2 ms, mostly the first touch of their pages): one
// load a row instead of the span's two ends and two masks. Cell (x, y) has
// its rows from cells[y][x].first on, only those it has rays in; the slots
// are the tables' spans, in their order.
struct tmask_cell {
    uint16_t first;
    uint16_t rows;
};

struct tmasks {
    tmask_cell cells[points_y][points_x];
    uint64_t low[fov_slots];   // points 0..63
    uint16_t high[fov_slots];  // points 64..79
};

tmasks masks_made;

bool make_masks(const tfov_tables& t, tmasks& m)
{
    static_assert(fov_slots <= 65536 && points_x <= 80);
    int slot = 0;
    for (int y = 0; y < points_y; y++)
        for (int x = 0; x < points_x; x++) {
            m.cells[y][x] = tmask_cell{static_cast<uint16_t>(slot), t.rows[y][x]};
            for (int r = 0; r < t.rows[y][x]; r++, slot++) {
                m.low[slot] = span_bits(t.spans[slot], 0);
                m.high[slot] = static_cast<uint16_t>(span_bits(t.spans[slot], 1));
            }
        }
    return true;
}

const tmasks& span_masks()
{
    static const bool made = make_masks(fov_tables, masks_made);
    (void)made;
    return masks_made;
}

// The cells of a column that stop rays, bit y for row y, all 25 rows.
uint32_t stopping_cells(const int32_t objects[screenh], const int32_t chars[screenh])
{
    static_assert(screenh == 25);
#if defined(__SSE2__)
    // Rows 0..23 four at a time: a lane of ones where the cell is open (no
    // object and no character 1 and up), packed to a byte a row, and a bit
    // a row by the bytes' top bits. Every x86-64 processor has these; the
    // loop below, which the compiler makes a vector one of without them,
    // takes twice the instructions.
    const __m128i no_object = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
    __m128i open[6];
    for (int k = 0; k < 6; k++) {
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(objects + 4 * k));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 4 * k));
        open[k] = _mm_andnot_si128(_mm_cmpgt_epi32(c, zero), _mm_cmpeq_epi32(o, no_object));
    }
    const __m128i rows_0_7 = _mm_packs_epi32(open[0], open[1]);
    const __m128i rows_8_15 = _mm_packs_epi32(open[2], open[3]);
    const __m128i rows_16_23 = _mm_packs_epi32(open[4], open[5]);
    const uint32_t open_0_15 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(rows_0_7, rows_8_15)));
    const uint32_t open_16_23 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(rows_16_23, rows_16_23)));
    const uint32_t bits = ~(open_0_15 | open_16_23 << 16) & 0xFFFFFFu;
#else
    // The powers of two that mark rows 0..23 of a column.
    struct tpowers {
        uint32_t of[screenh - 1];
    };

    static constexpr tpowers row_bits = [] {
        tpowers p{};
        for (int y = 0; y < screenh - 1; y++)
            p.of[y] = uint32_t{1} << y;
        return p;
    }();

    // Rows 0..23 in a loop the compiler can make a vector one of; a
    // conditional, not a shift by y, so that it does.
    uint32_t bits = 0;
    for (int y = 0; y < screenh - 1; y++)
        bits |= row_bits.of[y] & (((objects[y] != -1) | (chars[y] >= 1)) ? ~0u : 0u);
#endif
    constexpr int last = screenh - 1;
    return bits | (uint32_t((objects[last] != -1) | (chars[last] >= 1)) << last);
}

// Bit 31 - y for bit y.
uint32_t reversed(uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// An 8 x 8 block of bits, byte r bit m, turned to byte m bit r.
uint64_t transposed(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & uint64_t{0x00AA00AA00AA00AA};
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & uint64_t{0x0000CCCC0000CCCC};
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & uint64_t{0x00000000F0F0F0F0};
    return x ^ t ^ (t << 28);
}

// The cells of a level's map that stop rays, column by column.
struct tstops {
    uint32_t down[screenw];  // bit y: cell (x, y) stops rays
    uint32_t up[screenw];    // the same, bit 31 - y
};

// Reads the w columns of level's map, of rows_on_map, into s.
void read_stops(const tgame& g, int level, int w, uint32_t rows_on_map, tstops& s)
{
    for (int x = 0; x < w; x++) {
        s.down[x] = stopping_cells(g.object_at[level][x], g.char_at[level][x]) & rows_on_map;
        s.up[x] = reversed(s.down[x]);
    }
}

// One quadrant of the view: sx and sy are its directions (1 or -1), and its
// targets lie up to i_max columns and j_max rows from the player.
struct tquadrant {
    int shift;  // from bit 0 the player's row, towards sy
    int sx, sy;
    int i_max, j_max;
};

// The rays of one row of points, in words of 64 points.
template <int words>
struct trays {
    uint64_t w[words];
};

// ORs the rays of mask slot into row.
template <int words>
void add_rays(trays<words>& row, const tmasks& m, int slot)
{
    row.w[0] |= m.low[slot];
    if (words == 2)
        row.w[words - 1] |= m.high[slot];
}

// Cell (x, y) of quadrant q stops its rays: in stopped[j], those of the
// rows of points j it has rays in, up to j_max. Points right of the map are
// stopped with the others, as that is cheaper than a test a row; the
// targets leave them out.
template <int words>
void cast(const tmasks& m, const tquadrant& q, int x, int y, trays<words> stopped[points_y])
{
    const tmask_cell cell = m.cells[y][x];
    const int n = std::min(int(cell.rows), q.j_max - y + 1);
    for (int r = 0; r < n; r++)
        add_rays(stopped[y + r], m, cell.first + r);
}

// The cells of column x of a quadrant, of those in in_rows, in shadow: those
// whose rays all come from dead cells, of the column before (dead_before)
// and the one above. The cell above is dead when it stops rays (stops) or is
// in shadow itself, so a run of cells with dead ones before them is in
// shadow from the first one below a stopping cell on. In the player's
// column the rays come from above alone, and the player's cell is not in
// shadow; in row 0 they come from the left alone.
uint32_t in_shadow(int x, uint32_t dead_before, uint32_t stops, uint32_t in_rows)
{
    const uint32_t from = x == 0 ? in_rows & ~1u : dead_before & ((dead_before << 1) | 1);
    const uint32_t seeds = from & ((stops << 1) | (x == 0 ? 0u : 1u));
    return (from & ~(from + seeds)) | seeds;
}

// The rays that the sweep of quadrant q found stopped in its last column
// and in its last row, kept apart while it runs, added to stopped. In the
// last column only rays to the points of its own column are on the map: one
// word for a cell (bit j for point (i_max, j)), not a span for each row. The
// last row has one row of rays, kept in registers (the map's border walls
// are all there).
template <int words>
void add_last_row_and_column(const tquadrant& q, const trays<words>& last_row, uint32_t last_column,
                             trays<words> stopped[points_y])
{
    for (int k = 0; k < words; k++)
        stopped[q.j_max].w[k] |= last_row.w[k];
    if (last_column != 0)
        for (int j = 0; j <= q.j_max; j++)
            stopped[j].w[q.i_max / 64] |= uint64_t{last_column >> j & 1} << (q.i_max % 64);
}

// The sweep of quadrant q, column by column from the player's (at column
// px of the map): each cell that stops rays and is not in shadow stops its
// rays in stopped, whose rows 0..j_max start clear. Returns the last column
// of targets that may be seen.
template <int words>
int sweep(const tfov_tables& t, const tmasks& m, const tstops& c, const tquadrant& q, int px,
          trays<words> stopped[points_y])
{
    const uint32_t* column = q.sy > 0 ? c.down : c.up;
    const uint32_t in_rows = (uint32_t{2} << q.j_max) - 1;
    uint32_t last_column = 0;  // bit j: the ray to point (i_max, j) is stopped
    trays<words> last_row{};   // rays of row j_max
    uint32_t dead = 0;         // of the column before
    int last_seen = q.i_max;
    for (int x = 0; x <= q.i_max; x++) {
        const uint32_t stops = (column[px + q.sx * x] >> q.shift) & in_rows;
        const uint32_t shadow = in_shadow(x, dead, stops, in_rows);
        dead = stops | shadow;
        for (uint32_t casting = stops & ~shadow; casting != 0; casting &= casting - 1) {
            const int y = std::countr_zero(casting);
            if (x == q.i_max)
                last_column |= t.own_column[y][x];
            else if (y == q.j_max)
                add_rays(last_row, m, m.cells[y][x].first);
            else
                cast(m, q, x, y, stopped);
        }
        // A dead column leaves every cell beyond it in shadow. The rays to
        // the points of that column and beyond are all tested in it (each
        // has a cell in every column up to its point's, which
        // make_fov_tables checks), so they are all stopped, and no target
        // past it is seen.
        if (dead == in_rows) {
            last_seen = x;
            break;
        }
    }
    add_last_row_and_column(q, last_row, last_column, stopped);
    return last_seen;
}

// The targets of quadrant q that the stopped rays leave seen: bit i of
// targets[j - 1] for target (i, j), whose corners are points i - 1 and i of
// rows j - 1 and j. Rows j_max .. j_max + 7 are cleared, for the blocks of
// eight rows that write_targets reads.
template <int words>
void see_targets(const tquadrant& q, const trays<words> stopped[points_y], trays<words> targets[points_y + 8])
{
    const int spare = std::clamp(q.j_max, 1, points_y - 1);  // j_max is 1..24; the compiler is told so
    for (int j = spare; j < spare + 8; j++)
        for (int k = 0; k < words; k++)
            targets[j].w[k] = 0;
    for (int j = 1; j <= q.j_max; j++) {
        uint64_t carry = 0;
        for (int k = 0; k < words; k++) {
            const uint64_t open = ~(stopped[j - 1].w[k] & stopped[j].w[k]);
            targets[j - 1].w[k] = (open | (open << 1) | carry) & below.of[k][q.i_max + 1] & ~below.of[k][1];
            carry = open >> 63;
        }
    }
}

// ORs the targets of quadrant q in columns 0..last_seen into seen, for the
// player at (px, py): eight rows at a time, turned to the map's columns.
template <int words>
void write_targets(const tquadrant& q, const trays<words> targets[points_y + 8], int last_seen, int px, int py,
                   uint32_t seen[screenw])
{
    for (int j0 = 0; j0 < q.j_max; j0 += 8)
        for (int i0 = 0; i0 <= last_seen; i0 += 8) {
            // Rows j0 + 1 .. j0 + 8 as bytes, nearest first, or in the
            // quadrants above the player farthest first, so that a byte of
            // the turned block runs down the map.
            const int k = i0 / 64;
            uint64_t block = 0;
            for (int r = 0; r < 8; r++) {
                const uint64_t eight = (targets[j0 + r].w[k] >> (i0 % 64)) & 0xFF;
                block |= eight << (8 * (q.sy > 0 ? r : 7 - r));
            }
            if (block == 0)
                continue;
            block = transposed(block);
            const int y0 = q.sy > 0 ? py + j0 + 1 : py - j0 - 8;  // the map row of bit 0
            for (int m = 0; m < 8 && i0 + m <= last_seen; m++) {
                const uint32_t column = static_cast<uint32_t>(block >> (8 * m)) & 0xFF;
                seen[px + q.sx * (i0 + m)] |= y0 >= 0 ? column << y0 : column >> -y0;
            }
        }
}

// ORs the targets of quadrant q that the player at (px, py) sees into
// seen[x], bit y for cell (x, y).
template <int words>
void see_quadrant(const tfov_tables& t, const tmasks& m, const tstops& c, const tquadrant& q, int px, int py,
                  uint32_t seen[screenw])
{
    trays<words> stopped[points_y];  // bit i of row j: the ray to point (i, j) is stopped
    for (int j = 0; j <= q.j_max; j++)
        for (int k = 0; k < words; k++)
            stopped[j].w[k] = 0;
    const int last_seen = sweep(t, m, c, q, px, stopped);
    trays<words> targets[points_y + 8];
    see_targets(q, stopped, targets);
    write_targets(q, targets, last_seen, px, py, seen);
}

}  // namespace

long game_fov_tables()
{
    span_masks();
    return static_cast<long>(sizeof fov_tables + sizeof masks_made);
}

void game_fov_columns(const tgame& g, int level, uint32_t seen[screenw])
{
    const int w = g.maps[level].w;
    const int h = g.maps[level].h;
    const int px = g.chars[0].x;
    const int py = g.chars[0].y;
    const uint32_t rows_on_map = (uint32_t{1} << h) - 1;
    for (int x = 0; x < screenw; x++)
        seen[x] = 0;
    // The player's row and column are seen without rays. Off the map,
    // every ray is stopped in the player's own cell; on it, a wall or a
    // creature there stops them all too, which the sweep finds.
    if (py >= 0 && py < h)
        for (int x = 0; x < w; x++)
            seen[x] = uint32_t{1} << py;
    if (px >= 0 && px < w)
        seen[px] = rows_on_map;
    if (px < 0 || px >= w || py < 0 || py >= h)
        return;

    const tfov_tables& t = fov_tables;
    const tmasks& masks = span_masks();
    tstops stops;
    read_stops(g, level, w, rows_on_map, stops);
    for (int sy : {1, -1})
        for (int sx : {1, -1}) {
            const tquadrant q{sy > 0 ? py : 31 - py, sx, sy, sx > 0 ? w - 1 - px : px, sy > 0 ? h - 1 - py : py};
            if (q.i_max == 0 || q.j_max == 0)
                continue;
            if (q.i_max < 64)
                see_quadrant<1>(t, masks, stops, q, px, py, seen);
            else
                see_quadrant<2>(t, masks, stops, q, px, py, seen);
        }
}
