// New gold and new creatures at random free cells inside the map's border.
#include <cstdint>

#include "game.h"
#include "rand.h"

namespace {

// A new thing needs a cell where a character may stand and no item lies.
bool spawn_cell_free(const tgame& g, int x, int y, int level)
{
    return game_may_stand(g, x, y, level) && game_get_itemidxy(g, x, y, level) == -1;
}

// Column first, then row: the order of the draws is part of the game.
void spawn_pick(const tmap& map, int& x, int& y)
{
    x = game_rand() % (map.w - 2) + 1;
    y = game_rand() % (map.h - 2) + 1;
}

}  // namespace

void game_spawn(tgame& g)
{
    int level = g.chars[0].level;
    const tmap& map = g.maps[level];
    // No cell lies inside the border of a narrower map (and the draws would
    // divide by zero).
    if (map.w < 3 || map.h < 3)
        return;
    int x, y;
    if (g.item_count <= max_items - 1) {
        spawn_pick(map, x, y);
        if (spawn_cell_free(g, x, y, level)) {
            int i = g.item_count;
            g.items[i] = g.item_types[0];
            g.items[i].kind = 0;
            g.items[i].value = game_rand() % 10 + 1;
            g.items[i].x = x;
            g.items[i].y = y;
            g.items[i].level = level;
            g.item_at[level][x][y] = i;
            g.item_count++;
        }
    }
    if (g.char_count <= max_chars - 1) {
        spawn_pick(map, x, y);
        if (spawn_cell_free(g, x, y, level)) {
            int i = g.char_count;
            tchar& c = g.chars[i];
            c = g.char_types[1];
            c.kind = 1;
            c.x = x;
            c.y = y;
            c.level = level;
            // A new creature waits three of its delays before its first turn.
            c.ctime = static_cast<int32_t>(g.gtime + 3u * static_cast<uint32_t>(c.delay));
            g.char_at[level][x][y] = i;
            g.char_count++;
        }
    }
}
