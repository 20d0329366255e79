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
// A frame works quadrant by quadrant, column by column from the player's
// outwards. Every cell a ray is tested in lies between the player's cell and
// the ray's point in both coordinates, and each is one on from the last in
// x, in y or in both; so when a cell is reached, every cell a ray is tested
// in before it has been. A cell is dead when it stops rays, when each of the
// three cells nearer the player that a ray can come from is dead (it is in
// shadow), or when every ray tested in it is found stopped already (asked of
// the cells next to dead ones only). Each cell that stops rays and is not in
// shadow ORs its spans into the stopped rays, and a target is seen when the
// ray to one of its corners is not stopped. The work grows with the cells at
// the edge of what the player sees, not with the rays.
//
// Where a fifth of the map or more may stop rays (by the lengths of the
// lists of objects and characters, which bound what the grids hold), the
// cells next to dead ones are asked, and the grids are read only as far as
// the quadrants reach; elsewhere both cost more than they save, and the map
// is read at once. The way chosen never changes what is seen.
#include "fov.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fov_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using tspan = tfov_span;
constexpr int points_x = fov_points_x;
constexpr int points_y = fov_points_y;
static_assert(points_x == map_cols && points_y == map_rows);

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
uint32_t stopping_cells(const int32_t objects[map_rows], const int32_t chars[map_rows])
{
    static_assert(map_rows == 25);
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
        uint32_t of[map_rows - 1];
    };

    static constexpr tpowers row_bits = [] {
        tpowers p{};
        for (int y = 0; y < map_rows - 1; y++)
            p.of[y] = uint32_t{1} << y;
        return p;
    }();

    // Rows 0..23 in a loop the compiler can make a vector one of; a
    // conditional, not a shift by y, so that it does.
    uint32_t bits = 0;
    for (int y = 0; y < map_rows - 1; y++)
        bits |= row_bits.of[y] & (((objects[y] != -1) | (chars[y] >= 1)) ? ~0u : 0u);
#endif
    constexpr int last = map_rows - 1;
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

// Byte n of the result 1 where bit n of b is set, else 0.
uint64_t spread_bits(uint32_t b)
{
    const uint64_t one_bit_a_byte = (b * uint64_t{0x0101010101010101}) & uint64_t{0x8040201008040201};
    return ((one_bit_a_byte + uint64_t{0x7F7F7F7F7F7F7F7F}) >> 7) & uint64_t{0x0101010101010101};
}

// Sets the flags of column of the rows in bits (none past row 24).
void set_flags(bool column[map_rows], uint32_t bits)
{
    static_assert(map_rows == 25);
    for (int from : {0, 8, 16}) {
        const uint32_t eight = (bits >> from) & 0xFF;
        if (eight == 0)
            continue;
        uint64_t flags;
        std::memcpy(&flags, column + from, 8);
        flags |= spread_bits(eight);
        std::memcpy(column + from, &flags, 8);
    }
    if (bits >> 24 & 1)
        column[24] = true;
}

// The columns of a level that stop rays, read as the quadrants reach them:
// where the player sees little, most of the map is never read.
struct tcolumns {
    const int32_t (*objects)[map_rows];
    const int32_t (*chars)[map_rows];
    uint32_t rows_on_map;
    int w;
    int lo, hi;               // columns lo..hi are read
    uint32_t down[map_cols];  // bit y: cell (x, y) stops rays
    uint32_t up[map_cols];    // the same, bit 31 - y
};

// Reads column x of c.
void read_column(tcolumns& c, int x)
{
    c.down[x] = stopping_cells(c.objects[x], c.chars[x]) & c.rows_on_map;
    c.up[x] = reversed(c.down[x]);
}

// Reads the columns from the ones read so far to x.
void read_to(tcolumns& c, int x)
{
    for (; c.hi < x; c.hi++)
        read_column(c, c.hi + 1);
    for (; c.lo > x; c.lo--)
        read_column(c, c.lo - 1);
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

// ORs the targets of quadrant q that the player at (px, py) sees into
// seen[x], bit y for cell (x, y).
template <int words>
void see_quadrant(const tfov_tables& t, const tmasks& m, tcolumns& c, const tquadrant& q, int px, int py, bool test_cells,
                  uint32_t seen[map_cols])
{
    trays<words> stopped[points_y];  // bit i of row j: the ray to point (i, j) is stopped
    for (int j = 0; j <= q.j_max; j++)
        for (int k = 0; k < words; k++)
            stopped[j].w[k] = 0;
    trays<words> on_map;
    for (int k = 0; k < words; k++)
        on_map.w[k] = below.of[k][q.i_max + 1];

    // The rays of cell (x, y) in rows y .. y + n - 1, those of the
    // quadrant. Points right of the map are stopped or tested with the
    // others, as that is cheaper than a test a row; on_map leaves them out
    // where it matters.
    auto rays_of = [&](int x, int y, int& n) {
        const tmask_cell cell = m.cells[y][x];
        n = std::min(int(cell.rows), q.j_max - y + 1);
        return cell.first;
    };
    auto cast = [&](int x, int y) {
        int n;
        const int slot = rays_of(x, y, n);
        trays<words>* row = stopped + y;
        for (int r = 0; r < n; r++) {
            row[r].w[0] |= m.low[slot + r];
            if (words == 2)
                row[r].w[words - 1] |= m.high[slot + r];
        }
    };
    // Whether a ray tested in cell (x, y) is not stopped yet.
    auto lit = [&](int x, int y) {
        int n;
        const int slot = rays_of(x, y, n);
        const trays<words>* row = stopped + y;
        for (int r = 0; r < n; r++) {
            if (m.low[slot + r] & ~row[r].w[0] & on_map.w[0])
                return true;
            if (words == 2 && (m.high[slot + r] & ~row[r].w[words - 1] & on_map.w[words - 1]))
                return true;
        }
        return false;
    };

    const uint32_t in_rows = (uint32_t{2} << q.j_max) - 1;
    uint32_t last_column = 0;  // bit j: the ray to point (i_max, j) is stopped
    trays<words> last_row{};   // rays of row j_max stopped in the last row of cells
    uint32_t dead = 0;         // of the column before
    int last_seen = q.i_max;   // the last column of targets that may be seen
    for (int x = 0; x <= q.i_max; x++) {
        const int map_x = px + q.sx * x;
        // The sweep goes one column at a time, so a column not read yet is
        // the next one on its side.
        if (map_x > c.hi)
            read_to(c, std::min(map_x + 3, c.w - 1));
        else if (map_x < c.lo)
            read_to(c, std::max(map_x - 3, 0));
        const uint32_t stops = ((q.sy > 0 ? c.down : c.up)[map_x] >> q.shift) & in_rows;
        // In shadow: the cells of this column whose rays all come from dead
        // cells of the one before, and, the nearest of a run of them apart,
        // from the dead cell above. The player's cell is not in shadow, nor
        // any above the first stopping cell of its column; in row 0 the rays
        // come from the left alone.
        const uint32_t from = x == 0 ? in_rows & ~1u : dead & ((dead << 1) | 1);
        const uint32_t from_row_0 = x == 0 ? 0u : 1u;
        auto shadow_of = [&](uint32_t dead_cells) {
            const uint32_t seeds = from & ((dead_cells << 1) | from_row_0);
            return (from & ~(from + seeds)) | seeds;
        };
        if (!test_cells) {
            const uint32_t shadow = shadow_of(stops);
            dead = stops | shadow;
            for (uint32_t casting = stops & ~shadow; casting != 0; casting &= casting - 1) {
                const int y = std::countr_zero(casting);
                // In the last column only rays to the points of its own
                // column are on the map: one word for the cell, not a span
                // for each row.
                // In the last row, one row of rays, kept in a register
                // (the map's border walls are all there).
                if (x == q.i_max)
                    last_column |= t.own_column[y][x];
                else if (y == q.j_max) {
                    last_row.w[0] |= m.low[m.cells[y][x].first];
                    if (words == 2)
                        last_row.w[words - 1] |= m.high[m.cells[y][x].first];
                } else
                    cast(x, y);
            }
        } else {
            // The cells that stop rays and are not in shadow cast first,
            // then the cells next to two dead ones are tested nearest
            // first. Which cells cast does not change what is stopped: a
            // cell in shadow only has rays that dead cells have stopped. So
            // the casts need no order, and the tests see them all.
            const uint32_t left = x == 0 ? 0u : dead;
            const uint32_t up_left = x == 0 ? 0u : dead << 1;
            for (uint32_t casting = stops & ~shadow_of(stops); casting != 0; casting &= casting - 1)
                cast(x, std::countr_zero(casting));
            uint32_t found_dead = 0;
            // The cells to test, worked out again only when a cell is found
            // dead: that changes only the rows below it.
            auto to_test = [&] {
                dead = stops | found_dead | shadow_of(stops | found_dead);
                const uint32_t above = dead << 1;
                return ((left & up_left) | ((left | up_left) & above)) & in_rows & ~dead;
            };
            uint32_t done = 0;
            for (uint32_t test = to_test(), todo = test; todo != 0; todo = test & ~done) {
                const int y = std::countr_zero(todo);
                done |= (uint32_t{2} << y) - 1;
                if (!lit(x, y)) {
                    found_dead |= uint32_t{1} << y;
                    test = to_test();
                }
            }
        }
        // A dead column leaves every cell beyond it in shadow. The rays to
        // the points of that column and beyond are all tested in it (each
        // is in it on the step before its corner, if not before), so they
        // are all stopped, and no target past it is seen.
        if (dead == in_rows) {
            last_seen = x;
            break;
        }
    }

    for (int k = 0; k < words; k++)
        stopped[q.j_max].w[k] |= last_row.w[k];
    if (last_column != 0)
        for (int j = 0; j <= q.j_max; j++)
            stopped[j].w[q.i_max / 64] |= uint64_t{last_column >> j & 1} << (q.i_max % 64);

    // Target (i, j) has its corners at points i - 1 and i of rows j - 1 and
    // j. The targets of a row go to the map's columns eight rows at a time.
    // Rows past j_max - 1 are read by the last blocks of eight, and hold
    // no targets.
    trays<words> targets[points_y + 8];
    const int spare = std::clamp(q.j_max, 1, points_y - 1);  // j_max is 1..24; the compiler is told so
    for (int j = spare; j < spare + 8; j++)
        for (int k = 0; k < words; k++)
            targets[j].w[k] = 0;
    for (int j = 1; j <= q.j_max; j++) {
        uint64_t carry = 0;
        for (int k = 0; k < words; k++) {
            const uint64_t open = ~(stopped[j - 1].w[k] & stopped[j].w[k]);
            targets[j - 1].w[k] = (open | (open << 1) | carry) & on_map.w[k] & ~below.of[k][1];
            carry = open >> 63;
        }
    }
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

}  // namespace

long game_fov_tables()
{
    span_masks();
    return static_cast<long>(sizeof fov_tables + sizeof masks_made);
}

void game_fov_columns(const tgame& g, int level, uint32_t seen[map_cols])
{
    const int w = g.maps[level].w;
    const int h = g.maps[level].h;
    const int px = g.chars[0].x;
    const int py = g.chars[0].y;
    const uint32_t rows_on_map = (uint32_t{1} << h) - 1;
    for (int x = 0; x < map_cols; x++)
        seen[x] = 0;
    // Every ray is first tested in the player's own cell; off the map, or
    // holding a wall or a creature, that stops them all.
    const bool on_map = px >= 0 && px < w && py >= 0 && py < h;
    if (!on_map || g.object_at[level][px][py] != -1 || g.char_at[level][px][py] >= 1) {
        if (py >= 0 && py < h)
            for (int x = 0; x < w; x++)
                seen[x] = uint32_t{1} << py;
        if (px >= 0 && px < w)
            seen[px] = rows_on_map;
        return;
    }

    const tfov_tables& t = fov_tables;
    const tmasks& masks = span_masks();
    tcolumns c;
    c.objects = g.object_at[level];
    c.chars = g.char_at[level];
    c.rows_on_map = rows_on_map;
    c.w = w;
    c.lo = px;
    c.hi = px - 1;
    // Where a fifth of the map or more stops rays, the quadrants test cells
    // next to dead ones. The entries of the lists bound the cells that stop
    // rays, without reading the grids.
    const bool test_cells = 5 * (g.object_count + g.char_count - 1) >= w * h;
    // Elsewhere the player sees most of the map, and it is cheaper to read
    // it all at once.
    if (!test_cells) {
        read_to(c, w - 1);
        read_to(c, 0);
    }

    // The player's row and column without rays.
    for (int x = 0; x < w; x++)
        seen[x] = uint32_t{1} << py;
    seen[px] = rows_on_map;
    for (int sy : {1, -1})
        for (int sx : {1, -1}) {
            const tquadrant q{sy > 0 ? py : 31 - py, sx, sy, sx > 0 ? w - 1 - px : px, sy > 0 ? h - 1 - py : py};
            if (q.i_max == 0 || q.j_max == 0)
                continue;
            if (q.i_max < 64)
                see_quadrant<1>(t, masks, c, q, px, py, test_cells, seen);
            else
                see_quadrant<2>(t, masks, c, q, px, py, test_cells, seen);
        }
}

void game_fov(const tgame& g, int level, bool visible[map_cols][map_rows])
{
    uint32_t seen[map_cols];
    game_fov_columns(g, level, seen);
    const int w = g.maps[level].w;
    for (int x = 0; x < w; x++)
        set_flags(visible[x], seen[x]);
}
