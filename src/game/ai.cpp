// The creatures' turns: catch a player beside them, step in from a diagonal,
// or wander.
#include <cstdint>
#include <cstdlib>

#include "game.h"
#include "rand.h"

namespace {

struct tcreature_step {
    int dx;
    int dy;
};

// The random step, by rand() % 4.
constexpr tcreature_step wander_steps[4] = {
    {0, -1},  // up
    {-1, 0},  // left
    {0, +1},  // down
    {+1, 0},  // right
};

void creature_wait(tgame& g, tchar& c)
{
    c.ctime = static_cast<int32_t>(g.gtime + static_cast<uint32_t>(c.delay));
}

// A creature steps at most once a turn: once it has moved, its other tries
// do nothing. Cells off the map (a creature on the outermost row or column of
// a map without border walls) are never entered.
void creature_try_step(tgame& g, int i, int level, int x, int y, bool& moved)
{
    if (moved || !game_may_stand(g, x, y, level))
        return;
    tchar& c = g.chars[i];
    g.char_at[level][c.x][c.y] = -1;
    c.x = x;
    c.y = y;
    g.char_at[level][x][y] = i;
    creature_wait(g, c);
    moved = true;
}

}  // namespace

int game_ai(tgame& g, int level)
{
    const int px = g.chars[0].x;
    const int py = g.chars[0].y;
    for (int i = 1; i < g.char_count; i++) {
        tchar& c = g.chars[i];
        bool moved = false;
        if (c.level != level || !(static_cast<uint32_t>(c.ctime) < g.gtime))
            continue;
        const int cx = c.x;
        const int cy = c.y;
        const int ax = std::abs(cx - px);
        const int ay = std::abs(cy - py);
        if ((ax == 0 && ay == 1) || (ax == 1 && ay == 0)) {
            g.game_over = 1;
            return 1;
        }
        if (ax == 1 && ay == 1) {
            // Either of the two cells beside both, the row's first on 0.
            if (game_rand() % 2 == 0) {
                creature_try_step(g, i, level, px, cy, moved);
                creature_try_step(g, i, level, cx, py, moved);
            } else {
                creature_try_step(g, i, level, cx, py, moved);
                creature_try_step(g, i, level, px, cy, moved);
            }
            creature_wait(g, c);
        }
        const tcreature_step& s = wander_steps[game_rand() % 4];
        creature_try_step(g, i, level, cx + s.dx, cy + s.dy, moved);
    }
    return 1;
}
