// The field of view from precomputed rays.
//
// A ray's arithmetic depends only on its target's offset from the player and
// on the corner, never on the map. So every ray is worked out once per
// process, step by step, and what is kept is the set of cells, relative to
// the player, in which it is tested for blocking (the cell where it reaches
// its corner is not tested). A ray gets through exactly when none of those
// cells stops it: the order of the tests cannot change that.
//
// Targets are grouped in tiles of 8 x 2 offsets, 64 rays (bit 4 * (8 * ty +
// tx) + corner of a word). A tile keeps the union of its rays' cells, nearest
// first, each with the mask of the rays tested there. A frame then ORs, over
// a tile's cells, the masks of the cells that stop rays, and stops as soon as
// every ray of the tile is stopped.
//
// Every cell a ray tests lies between the player's cell and the target, in
// both coordinates (before the corner is reached |ax| < |dx|, so the rounded
// cell never passes the target). So a ray to a target on the map never
// leaves the map, and the rays of a tile that reaches past the map's edge
// stay within one tile of it: a margin of that size around the 80 x 25
// blocking grid, all blocked, stands in for the test against the map's edge.
#include "fov.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float ray_step = 0.3f;

struct tcorner {
    float ox, oy;
};

// The corners of a target cell, from its centre; a ray's bit is 4 * target +
// its index here.
constexpr tcorner corners[] = {{-0.5f, -0.5f}, {+0.5f, -0.5f}, {-0.5f, +0.5f}, {+0.5f, +0.5f}};

constexpr int tile_w = 8;
constexpr int tile_h = 2;
constexpr int reach_x = map_cols - 1;  // the largest offset of a target
constexpr int reach_y = map_rows - 1;
constexpr int tile_cols = (2 * reach_x + 1 + tile_w - 1) / tile_w;
constexpr int tile_rows = (2 * reach_y + 1 + tile_h - 1) / tile_h;
static_assert(tile_w * tile_h * 4 == 64);

// The blocking grid of a frame: 80 x 25 cells with a margin of one tile,
// [x][y] like the maps, so a relative cell is one signed offset.
constexpr int margin_x = tile_w;
constexpr int margin_y = tile_h;
constexpr int grid_w = map_cols + 2 * margin_x;
constexpr int grid_h = map_rows + 2 * margin_y;

// A frame looks at a tile's cells in groups, and only between groups asks
// whether any ray is left.
constexpr uint32_t cells_per_group = 4;

constexpr uint64_t target_bits(int tx, int ty)
{
    return uint64_t{0xF} << (4 * (tile_w * ty + tx));
}

struct ttile_rays {
    uint32_t begin;      // its cells in tcast_tables::cell and ::rays
    uint32_t end;
    uint64_t no_ray;     // bits of offsets without rays: the player's row and
                         // column, and offsets past the largest
};

struct tcast_tables {
    ttile_rays tiles[tile_rows][tile_cols];  // tile (i, j) starts at offset
                                             // (tile_w * i - reach_x, tile_h * j - reach_y)
    std::vector<int16_t> cell;               // x * grid_h + y, relative to the player
    std::vector<uint64_t> rays;              // the rays tested in that cell
    uint64_t cols_between[tile_w + 1][tile_w + 1];  // bits of tile columns a..b-1
    uint64_t rows_between[tile_h + 1][tile_h + 1];  // bits of tile rows a..b-1
};

// A cell relative to the player.
struct trel_cell {
    int8_t x, y;
};

// A ray's cells lie between the player and its target and each is one on
// from the last in x, in y or in both: |rx| + |ry| + 1 of them at most.
constexpr int max_ray_cells = reach_x + reach_y + 1;

// A ray as marched: its cells relative to the player, and whether on some
// step before it reached its corner ax (or ay) was exactly halfway between
// two cells.
struct tmarched {
    trel_cell cells[max_ray_cells];
    int n;
    bool x_half;
    bool y_half;
};

// Marches the ray to corner c of the target at offset (rx, ry) and keeps, in
// order, every cell in which it is tested, once for each run of steps in the
// same cell.
//
// The cell of a step is cx = floor(ax + 0.5), the sum exact in double: the cx
// with cx - 0.5 <= ax < cx + 0.5, bounds exact in single precision (likewise
// for y). A step moves less than a cell, so the steps are run on until ax or
// ay leaves those bounds, and the new cell is one on. |ax| and |ay| only
// grow, so when the ray is found to have reached its corner on the step that
// leaves a cell, it reached it on that step or on one in the cell before,
// and either way no step after the last cell kept is tested.
void march(int rx, int ry, const tcorner& c, tmarched& ray)
{
    const float dx = float(rx) + c.ox;
    const float dy = float(ry) + c.oy;
    const float len = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    const float stepx = static_cast<float>(double(dx) * ray_step / len);
    const float stepy = static_cast<float>(double(dy) * ray_step / len);
    const float reach_dx = std::fabs(dx);
    const float reach_dy = std::fabs(dy);
    float ax = 0;
    float ay = 0;
    int cx = 0;
    int cy = 0;
    // The first step stays in the player's cell (0.3 < 0.5) and never
    // reaches a corner (|dx| and |dy| are 0.5 at least).
    ray.cells[0] = trel_cell{0, 0};
    ray.n = 1;
    ray.x_half = false;
    ray.y_half = false;
    for (;;) {
        const float x_low = float(cx) - 0.5f;
        const float x_high = float(cx) + 0.5f;
        const float y_low = float(cy) - 0.5f;
        const float y_high = float(cy) + 0.5f;
        do {
            ax = ax + stepx;
            ay = ay + stepy;
        } while (ax >= x_low && ax < x_high && ay >= y_low && ay < y_high);
        if (std::fabs(ax) >= reach_dx || std::fabs(ay) >= reach_dy)
            return;
        // Halfway is only ever met on a step that leaves a cell.
        ray.x_half = ray.x_half || ax == x_low || ax == x_high;
        ray.y_half = ray.y_half || ay == y_low || ay == y_high;
        cx += (ax >= x_high) - (ax < x_low);
        cy += (ay >= y_high) - (ay < y_low);
        ray.cells[ray.n++] = trel_cell{static_cast<int8_t>(cx), static_cast<int8_t>(cy)};
    }
}

// The rays to the targets right of and below the player, marched once; the
// others are their mirror images.
//
// Mirroring a ray in x negates dx, its steps and every ax exactly, and
// leaves len and the test for the corner as they were. Its cell
// floor(-ax + 0.5) is then -cx, except where ax + 0.5 is a whole number:
// there it is -cx + 1. So a ray never halfway in x before its corner has the
// mirror of its cells as the cells of its mirror image; any other ray is
// marched for itself (as it happens, none is ever halfway). Likewise for y.
struct tquadrant_ray {
    uint32_t begin;  // in tquadrant::cells
    uint16_t n;
    bool x_half;
    bool y_half;
};

struct tquadrant {
    tquadrant_ray rays[reach_x][reach_y][4];  // [rx - 1][ry - 1][corner]
    std::vector<trel_cell> cells;
};

void march_quadrant(tquadrant& q)
{
    tmarched ray;
    for (int rx = 1; rx <= reach_x; rx++)
        for (int ry = 1; ry <= reach_y; ry++)
            for (int c = 0; c < 4; c++) {
                march(rx, ry, corners[c], ray);
                q.rays[rx - 1][ry - 1][c] = tquadrant_ray{static_cast<uint32_t>(q.cells.size()),
                                                          static_cast<uint16_t>(ray.n), ray.x_half,
                                                          ray.y_half};
                q.cells.insert(q.cells.end(), ray.cells, ray.cells + ray.n);
            }
}

// Calls on_cell(cx, cy) for every cell of the ray to corner c of the target
// at offset (rx, ry), neither 0.
template <typename F>
void cells_of_ray(const tquadrant& q, int rx, int ry, int c, F on_cell)
{
    const bool mirror_x = rx < 0;
    const bool mirror_y = ry < 0;
    // Corner bit 0 is the sign of ox, bit 1 that of oy.
    const tquadrant_ray& base = q.rays[std::abs(rx) - 1][std::abs(ry) - 1][c ^ mirror_x ^ (mirror_y << 1)];
    if ((mirror_x && base.x_half) || (mirror_y && base.y_half)) {
        tmarched ray;
        march(rx, ry, corners[c], ray);
        for (int k = 0; k < ray.n; k++)
            on_cell(ray.cells[k].x, ray.cells[k].y);
        return;
    }
    const int sx = mirror_x ? -1 : 1;
    const int sy = mirror_y ? -1 : 1;
    for (const trel_cell* cell = &q.cells[base.begin]; cell != &q.cells[base.begin] + base.n; cell++)
        on_cell(sx * cell->x, sy * cell->y);
}

// The cells of a tile go nearest first: those that most of its rays share
// come early, so a tile in a shadow is given up soon. A cell's key is its
// distance from the player above its slot in the scratch table.
constexpr int slot_rows = 2 * reach_y + 1;
constexpr int slot_bits = 16;
static_assert((2 * reach_x + 1) * slot_rows < (1 << slot_bits));

void build_tile(tcast_tables& t, const tquadrant& q, int i, int j,
                std::vector<uint64_t>& rays_at, std::vector<uint32_t>& keys)
{
    const int x0 = tile_w * i - reach_x;
    const int y0 = tile_h * j - reach_y;
    ttile_rays& tile = t.tiles[j][i];
    tile.no_ray = 0;
    keys.clear();
    for (int ty = 0; ty < tile_h; ty++)
        for (int tx = 0; tx < tile_w; tx++) {
            const int rx = x0 + tx;
            const int ry = y0 + ty;
            if (rx == 0 || ry == 0 || rx > reach_x || ry > reach_y) {
                tile.no_ray |= target_bits(tx, ty);
                continue;
            }
            for (int c = 0; c < 4; c++) {
                const uint64_t bit = uint64_t{1} << (4 * (tile_w * ty + tx) + c);
                cells_of_ray(q, rx, ry, c, [&](int cx, int cy) {
                    const uint32_t s = (cx + reach_x) * slot_rows + (cy + reach_y);
                    if (rays_at[s] == 0) {
                        const int distance = std::max(std::abs(cx), std::abs(cy));
                        keys.push_back(uint32_t(distance) << slot_bits | s);
                    }
                    rays_at[s] |= bit;
                });
            }
        }
    std::sort(keys.begin(), keys.end());
    tile.begin = static_cast<uint32_t>(t.cell.size());
    for (uint32_t key : keys) {
        const uint32_t s = key & ((1u << slot_bits) - 1);
        const int cx = static_cast<int>(s) / slot_rows - reach_x;
        const int cy = static_cast<int>(s) % slot_rows - reach_y;
        t.cell.push_back(static_cast<int16_t>(cx * grid_h + cy));
        t.rays.push_back(rays_at[s]);
        rays_at[s] = 0;
    }
    // Padding to whole groups of four, with no rays, lets a frame take the
    // cells four at a time.
    while ((t.cell.size() - tile.begin) % cells_per_group != 0) {
        t.cell.push_back(0);
        t.rays.push_back(0);
    }
    tile.end = static_cast<uint32_t>(t.cell.size());
}

tcast_tables build_tables()
{
    tcast_tables t;
    for (int a = 0; a <= tile_w; a++)
        for (int b = 0; b <= tile_w; b++) {
            t.cols_between[a][b] = 0;
            for (int tx = a; tx < b; tx++)
                for (int ty = 0; ty < tile_h; ty++)
                    t.cols_between[a][b] |= target_bits(tx, ty);
        }
    for (int a = 0; a <= tile_h; a++)
        for (int b = 0; b <= tile_h; b++) {
            t.rows_between[a][b] = 0;
            for (int ty = a; ty < b; ty++)
                for (int tx = 0; tx < tile_w; tx++)
                    t.rows_between[a][b] |= target_bits(tx, ty);
        }
    auto quadrant = std::make_unique<tquadrant>();
    march_quadrant(*quadrant);
    std::vector<uint64_t> rays_at((2 * reach_x + 1) * slot_rows, 0);
    std::vector<uint32_t> keys;
    for (int j = 0; j < tile_rows; j++)
        for (int i = 0; i < tile_cols; i++)
            build_tile(t, *quadrant, i, j, rays_at, keys);
    t.cell.shrink_to_fit();
    t.rays.shrink_to_fit();
    return t;
}

const tcast_tables& cast_tables()
{
    static const tcast_tables tables = build_tables();
    return tables;
}

// The rays of the tile that stop, or have no target on the map, as bits.
uint64_t stopped_rays(const tcast_tables& t, const ttile_rays& tile, const uint8_t* stops,
                      uint64_t off_map)
{
    uint64_t stopped = tile.no_ray | off_map;
    for (uint32_t k = tile.begin; k < tile.end && stopped != ~uint64_t{0}; k += cells_per_group)
        for (uint32_t c = k; c < k + cells_per_group; c++)
            stopped |= t.rays[c] & (uint64_t{0} - stops[t.cell[c]]);
    return stopped;
}

}  // namespace

long game_fov_tables()
{
    const tcast_tables& t = cast_tables();
    return static_cast<long>(sizeof t + t.cell.capacity() * sizeof t.cell[0]
                             + t.rays.capacity() * sizeof t.rays[0]);
}

void game_fov(const tgame& g, int level, bool visible[map_cols][map_rows])
{
    const int w = g.maps[level].w;
    const int h = g.maps[level].h;
    const int px = g.chars[0].x;
    const int py = g.chars[0].y;
    if (py >= 0 && py < h)
        for (int x = 0; x < w; x++)
            visible[x][py] = true;
    if (px >= 0 && px < w)
        for (int y = 0; y < h; y++)
            visible[px][y] = true;
    // Every ray is first tested in the player's own cell; off the map, that
    // stops them all.
    if (px < 0 || px >= w || py < 0 || py >= h)
        return;

    const tcast_tables& t = cast_tables();
    uint8_t stops[grid_w * grid_h];
    std::memset(stops, 1, sizeof stops);
    for (int x = 0; x < w; x++) {
        const int32_t* objects = g.object_at[level][x];
        const int32_t* chars = g.char_at[level][x];
        uint8_t* column = stops + (x + margin_x) * grid_h + margin_y;
        for (int y = 0; y < h; y++)
            column[y] = (objects[y] != -1) | (chars[y] >= 1);
    }
    const uint8_t* from_player = stops + (px + margin_x) * grid_h + py + margin_y;

    // The tiles holding a target on the map.
    const int i0 = (reach_x - px) / tile_w;
    const int i1 = (reach_x + w - 1 - px) / tile_w;
    const int j0 = (reach_y - py) / tile_h;
    const int j1 = (reach_y + h - 1 - py) / tile_h;
    for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
            const int x0 = px + tile_w * i - reach_x;  // the map cell of the tile's first target
            const int y0 = py + tile_h * j - reach_y;
            const int tx0 = std::max(0, -x0);
            const int tx1 = std::min(tile_w, w - x0);
            const int ty0 = std::max(0, -y0);
            const int ty1 = std::min(tile_h, h - y0);
            const uint64_t on_map = t.cols_between[tx0][tx1] & t.rows_between[ty0][ty1];
            const uint64_t stopped = stopped_rays(t, t.tiles[j][i], from_player, ~on_map);
            if (stopped == ~uint64_t{0})
                continue;
            // Bit 0 of each target's four: does any of its rays get through?
            uint64_t through = ~stopped;
            through |= through >> 1;
            through |= through >> 2;
            for (int ty = ty0; ty < ty1; ty++)
                for (int tx = tx0; tx < tx1; tx++)
                    visible[x0 + tx][y0 + ty] |= (through >> (4 * (tile_w * ty + tx))) & 1;
        }
}
