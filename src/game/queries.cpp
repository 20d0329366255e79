// Which entry stands on a cell, found by searching the lists, whether a
// character may stand there, and the removal of an item.
// The index grids are not consulted: the lists are the truth.
#include "game.h"

namespace {

// The first entry in index order on (x, y) of level, or -1.
template <typename T>
int find_on_cell(const T* list, int count, int x, int y, int level)
{
    for (int i = 0; i < count; i++)
        if (list[i].x == x && list[i].y == y && list[i].level == level)
            return i;
    return -1;
}

}  // namespace

int game_get_objectidxy(const tgame& g, int x, int y, int level)
{
    return find_on_cell(g.objects, g.object_count, x, y, level);
}

int game_get_itemidxy(const tgame& g, int x, int y, int level)
{
    return find_on_cell(g.items, g.item_count, x, y, level);
}

int game_get_charidxy(const tgame& g, int x, int y, int level)
{
    return find_on_cell(g.chars, g.char_count, x, y, level);
}

bool game_may_stand(const tgame& g, int x, int y, int level)
{
    const tmap& map = g.maps[level];
    if (x < 0 || x >= map.w || y < 0 || y >= map.h)
        return false;
    return game_get_objectidxy(g, x, y, level) == -1
        && game_get_charidxy(g, x, y, level) == -1
        && g.tiles[map.cell[x][y]].walk == tile_walkable;
}

int game_remove_item(tgame& g, int i)
{
    if (i < 0 || i > g.item_count - 1)
        return 0;
    const titem& gone = g.items[i];
    g.item_at[gone.level][gone.x][gone.y] = -1;
    for (int j = i; j < g.item_count - 1; j++)
        g.items[j] = g.items[j + 1];
    g.item_count--;
    return 1;
}
