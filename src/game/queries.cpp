// Which entry stands on a cell, found by searching the lists; whether a
// character may stand there, asked of the index grids (a move asks it of
// nearly every cell it tries, the grids answer in one look); and the removal
// of an item, which keeps its grid in step.
#include <cstddef>
#include <cstring>

#include "game.h"

namespace {

// x and y of an entry lie side by side, so one 64-bit word holds both and a
// single compare tests the cell. The word is read as bytes of the record,
// which is well defined whatever the types.
template <typename T>
uint64_t cell_key(const T& e)
{
    static_assert(offsetof(T, y) == offsetof(T, x) + sizeof(int32_t));
    uint64_t key;
    std::memcpy(&key, reinterpret_cast<const unsigned char*>(&e) + offsetof(T, x), sizeof key);
    return key;
}

// The same word for a cell asked about.
uint64_t cell_key(int32_t x, int32_t y)
{
    const int32_t xy[2] = {x, y};
    uint64_t key;
    std::memcpy(&key, xy, sizeof key);
    return key;
}

// The first entry in index order on (x, y) of level, or -1.
template <typename T>
int find_on_cell(const T* list, int count, int x, int y, int level)
{
    const uint64_t want = cell_key(x, y);
    for (int i = 0; i < count; i++)
        if (cell_key(list[i]) == want && list[i].level == level)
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
    return g.object_at[level][x][y] == -1 && g.char_at[level][x][y] == -1 &&
           g.tiles[map.cell[x][y]].walk == tile_walkable;
}

int game_remove_item(tgame& g, int i)
{
    if (i < 0 || i > g.item_count - 1)
        return 0;
    const titem& gone = g.items[i];
    g.item_at[gone.level][gone.x][gone.y] = -1;
    for (int j = i; j < g.item_count - 1; j++) {
        g.items[j] = g.items[j + 1];
        g.item_at[g.items[j].level][g.items[j].x][g.items[j].y] = j;
    }
    g.item_count--;
    return 1;
}
