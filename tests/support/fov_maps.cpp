// The benchmark maps of the field of view.
#include "fov_maps.h"

#include <random>

#include "world.h"

namespace {

bool free_cell(const tgame& g, int x, int y)
{
    return g.object_at[0][x][y] == -1 && g.char_at[0][x][y] == -1;
}

// A creature like the world's first at (x, y).
void add_creature(tgame& g, int x, int y)
{
    const int i = g.char_count++;
    g.chars[i] = g.chars[1];
    world_move_char(g, i, x, y);
}

// About pct % of the interior's free cells walled, cell by cell.
void clutter(tgame& g, unsigned seed, unsigned pct)
{
    std::mt19937 rng(seed);
    for (int x = 1; x < g.maps[0].w - 1; x++)
        for (int y = 1; y < g.maps[0].h - 1; y++)
            if (rng() % 100 < pct && free_cell(g, x, y))
                world_add_wall(g, x, y);
}

// A maze dug from a depth-first walk: rooms at odd (x, y), joined through
// the wall cell between two of them; every other interior cell a wall. The
// characters' cells stay open.
void maze(tgame& g, unsigned seed)
{
    const int w = g.maps[0].w;
    const int h = g.maps[0].h;
    bool open[screenw][screenh] = {};
    std::mt19937 rng(seed);
    struct troom {
        int x, y;
    };
    troom stack[screenw * screenh];
    int depth = 0;
    stack[depth++] = troom{1, 1};
    open[1][1] = true;
    constexpr int steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (depth > 0) {
        const troom r = stack[depth - 1];
        int choices[4];
        int n = 0;
        for (int d = 0; d < 4; d++) {
            const int x = r.x + steps[d][0];
            const int y = r.y + steps[d][1];
            if (x > 0 && x < w - 1 && y > 0 && y < h - 1 && !open[x][y])
                choices[n++] = d;
        }
        if (n == 0) {
            depth--;
            continue;
        }
        const int d = choices[rng() % n];
        const int x = r.x + steps[d][0];
        const int y = r.y + steps[d][1];
        open[(r.x + x) / 2][(r.y + y) / 2] = true;
        open[x][y] = true;
        stack[depth++] = troom{x, y};
    }
    for (int x = 1; x < w - 1; x++)
        for (int y = 1; y < h - 1; y++)
            if (!open[x][y] && free_cell(g, x, y))
                world_add_wall(g, x, y);
}

// Creatures on free cells picked at random until there are n.
void creatures(tgame& g, unsigned seed, int n)
{
    std::mt19937 rng(seed);
    while (g.char_count < n + 1) {
        const int x = 1 + static_cast<int>(rng() % (g.maps[0].w - 2));
        const int y = 1 + static_cast<int>(rng() % (g.maps[0].h - 2));
        if (free_cell(g, x, y))
            add_creature(g, x, y);
    }
}

}  // namespace

void fov_map_build(tgame& g, const tfov_map& m)
{
    game_set(g);
    world_move_char(g, 0, m.px, m.py);
    switch (m.layout) {
    case tfov_layout::setup:
        break;
    case tfov_layout::clutter_15:
        clutter(g, 15, 15);
        break;
    case tfov_layout::clutter_40:
        clutter(g, 40, 40);
        break;
    case tfov_layout::maze:
        maze(g, 11);
        break;
    case tfov_layout::creatures_99:
        creatures(g, 99, 99);
        break;
    }
}
