// The world of a new game: map 0 with its river, the catalogue, the
// templates, the border walls, the first gold, the player and one creature.
// Nothing here is random, so every game starts from the same world.
#include "catalogue.h"

namespace {

constexpr int tile_ground = 0;
constexpr int tile_water = 1;
constexpr int tile_bridge_v = 2;
constexpr int tile_bridge_h = 3;

// The river: one cell wide, from below the top wall to above the bottom wall.
struct triver_run {
    int x0, y0, x1, y1;  // inclusive
    int tile;
};

constexpr triver_run river[] = {
    {13, 1, 13, 10, tile_water},
    {38, 11, 38, 23, tile_water},
    {13, 11, 37, 11, tile_water},
    {13, 7, 13, 7, tile_bridge_v},
    {38, 20, 38, 20, tile_bridge_v},
    {25, 11, 25, 11, tile_bridge_h},
};

// Copies a whole constant table into the front of a catalogue.
template <typename T, int N, int M>
void copy_table(T (&to)[N], const T (&from)[M])
{
    static_assert(M <= N);
    for (int i = 0; i < M; i++)
        to[i] = from[i];
}

void add_wall(tgame& g, int x, int y)
{
    tobject& o = g.objects[g.object_count];
    o = g.object_types[0];
    o.x = x;
    o.y = y;
    o.level = 0;
    o.kind = 0;
    g.object_count++;
}

void add_char(tgame& g, int kind, int x, int y)
{
    tchar& c = g.chars[g.char_count];
    c = g.char_types[kind];
    c.x = x;
    c.y = y;
    c.level = 0;
    c.kind = kind;
    g.char_count++;
}

}  // namespace

int game_set(tgame& g)
{
    g.gtime = 0;
    g.game_over = 0;

    tmap& map = g.maps[0];
    map.w = world_w;
    map.h = world_h;
    copy_table(g.tiles, tile_catalogue);
    for (int x = 0; x < world_w; x++)
        for (int y = 0; y < world_h; y++)
            map.cell[x][y] = tile_ground;
    for (const triver_run& r : river)
        for (int x = r.x0; x <= r.x1; x++)
            for (int y = r.y0; y <= r.y1; y++)
                map.cell[x][y] = r.tile;

    // Walls in this order give the indices the rest of the game relies on:
    // 2x and 2x + 1 for the top and bottom of column x, then the sides.
    copy_table(g.object_types, object_templates);
    g.object_count = 0;
    for (int x = 0; x < world_w; x++) {
        add_wall(g, x, 0);
        add_wall(g, x, world_h - 1);
    }
    for (int y = 1; y < world_h - 1; y++) {
        add_wall(g, 0, y);
        add_wall(g, world_w - 1, y);
    }

    copy_table(g.item_types, item_templates);
    g.item_count = 0;
    titem& gold = g.items[g.item_count];
    gold = g.item_types[0];
    gold.x = 3;
    gold.y = 3;
    gold.level = 0;
    gold.kind = 0;
    g.item_count++;

    copy_table(g.char_types, char_templates);
    g.char_count = 0;
    add_char(g, 0, 1, 1);    // the player, always chars[0]
    add_char(g, 1, 55, 22);

    game_set_tables(g);
    return 1;
}

int game_set_tables(tgame& g)
{
    for (int level = 0; level < max_levels; level++)
        for (int x = 0; x < screenw; x++)
            for (int y = 0; y < screenh; y++) {
                g.object_at[level][x][y] = -1;
                g.char_at[level][x][y] = -1;
                g.item_at[level][x][y] = -1;
            }
    for (int i = 0; i < g.object_count; i++)
        g.object_at[g.objects[i].level][g.objects[i].x][g.objects[i].y] = i;
    for (int i = 0; i < g.char_count; i++)
        g.char_at[g.chars[i].level][g.chars[i].x][g.chars[i].y] = i;
    for (int i = 0; i < g.item_count; i++)
        g.item_at[g.items[i].level][g.items[i].x][g.items[i].y] = i;
    return 1;
}
