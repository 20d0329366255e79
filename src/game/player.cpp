// The player's step for the key of the tick, and the gold it picks up.
#include <cstdint>

#include "game.h"

namespace {

struct tplayer_step {
    int key;
    int dx;
    int dy;
};

// The arrows' second codes (and H, P, K, M, which are the same codes).
constexpr tplayer_step player_steps[] = {
    {key_up, 0, -1},
    {key_down, 0, +1},
    {key_left, -1, 0},
    {key_right, +1, 0},
};

}  // namespace

void game_player_move(tgame& g, int key, int& dx, int& dy)
{
    tchar& p = g.chars[0];
    const tplayer_step* step = nullptr;
    for (const tplayer_step& s : player_steps)
        if (s.key == key)
            step = &s;
    if (!step || !(static_cast<uint32_t>(p.ctime) < g.gtime))
        return;
    dx = step->dx;
    dy = step->dy;
    int x = p.x + dx;
    int y = p.y + dy;
    // The border walls keep the player off the map's edge; the query's
    // bounds test only keeps a world without them from reading outside it.
    if (!game_may_stand(g, x, y, p.level))
        return;
    g.char_at[p.level][p.x][p.y] = -1;
    p.x = x;
    p.y = y;
    g.char_at[p.level][x][y] = 0;
    p.ctime = static_cast<int32_t>(g.gtime + static_cast<uint32_t>(p.delay));
    int i = game_get_itemidxy(g, x, y, p.level);
    if (i != -1) {
        p.gold += g.items[i].value;
        game_remove_item(g, i);
    }
}
