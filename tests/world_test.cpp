// The world of a new game, the cell queries and item removal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cells.h"
#include "game.h"

namespace {

// Checks the world that game_set builds, the queries for what stands on a cell, and item removal.
// The record keeps its things twice: in lists (objects, items, chars) and in grids whose cells
// hold the index of the entry standing there, or -1. Most tests start from new_game and compare
// single values with expected ones. One plays whole games and runs grid_against_list after each
// tick to see that lists and grids still agree.
std::unique_ptr<tgame> new_game()
{
    auto game = std::make_unique<tgame>();
    game_set(*game);
    return game;
}

int cells_of_tile(const tmap& map, int tile)
{
    int n = 0;
    for (int x = 0; x < map.w; x++)
        for (int y = 0; y < map.h; y++)
            n += map.cell[x][y] == tile;
    return n;
}

// Cells of all levels that name an entry.
int grid_entries(const int32_t (&grid)[max_levels][screenw][screenh])
{
    int n = 0;
    // The references matter: by value, the inner arrays would decay to pointers that a range loop
    // cannot walk. Every level is counted, so an entry written to a wrong level shows in the
    // total.
    for (const auto& level : grid)
        for (const auto& column : level)
            for (int32_t v : column)
                n += v != -1;
    return n;
}

struct tfact {
    const char* what;
    long long got;
    long long want;
};

// Pins the new world to numbers that follow from its layout. The walls are 2 * 60 + 2 * 23 = 166,
// the corners belonging to the top and bottom rows. The river goes down x = 13 from y = 1 to 11,
// along to x = 38 and down to y = 23: 11 + 26 + 13 cells, less 2 bends counted twice, are 48, and
// 3 of them are bridges.
TEST(WorldSetup, Facts)
{
    auto game = std::make_unique<tgame>();
    EXPECT_EQ(game_set(*game), 1);
    const tgame& g = *game;
    const tmap& m = g.maps[0];
    const tchar& player = g.chars[0];
    const tchar& creature = g.chars[1];
    const titem& gold = g.items[0];
    // The values are copied while the table is built, so game_set must have run before. Object 77
    // is 2 * 38 + 1, the bottom wall of column 38.
    const tfact facts[] = {
        {"gtime", g.gtime, 0},
        {"game_over", g.game_over, 0},
        {"map width", m.w, 60},
        {"map height", m.h, 25},
        // the walls' order
        {"object_at (0, 0)", g.object_at[0][0][0], 0},
        {"object_at (0, 24)", g.object_at[0][0][24], 1},
        {"object_at (59, 24)", g.object_at[0][59][24], 119},
        {"object_at (0, 1)", g.object_at[0][0][1], 120},
        {"object_at (59, 23)", g.object_at[0][59][23], 165},
        {"object_at (1, 1)", g.object_at[0][1][1], -1},
        {"object_count", g.object_count, 166},
        {"objects in the grid", grid_entries(g.object_at), 166},
        // the characters and the gold, in their grids and nowhere else
        {"char_at (1, 1)", g.char_at[0][1][1], 0},
        {"char_at (55, 22)", g.char_at[0][55][22], 1},
        {"characters in the grid", grid_entries(g.char_at), 2},
        {"item_at (3, 3)", g.item_at[0][3][3], 0},
        {"items in the grid", grid_entries(g.item_at), 1},
        {"char_count", g.char_count, 2},
        {"item_count", g.item_count, 1},
        // the river, its bends and its bridges
        {"tile at (13, 1)", m.cell[13][1], 1},
        {"tile at (13, 11), a bend", m.cell[13][11], 1},
        {"tile at (38, 11), a bend", m.cell[38][11], 1},
        {"tile at (38, 23)", m.cell[38][23], 1},
        {"tile at (13, 7)", m.cell[13][7], 2},
        {"tile at (38, 20)", m.cell[38][20], 2},
        {"tile at (25, 11)", m.cell[25][11], 3},
        {"tile at (13, 0), under a wall", m.cell[13][0], 0},
        {"tile at (38, 24), under a wall", m.cell[38][24], 0},
        {"water cells", cells_of_tile(m, 1), 10 + 25 + 13 - 3},
        {"bridge cells across the vertical stretches", cells_of_tile(m, 2), 2},
        {"bridge cells across the horizontal stretch", cells_of_tile(m, 3), 1},
        {"ground cells", cells_of_tile(m, 0), 60 * 25 - 48},
        // the catalogue
        {"water walk", g.tiles[1].walk, 2},
        {"water frames", g.tiles[1].nframes, 3},
        {"water frame 2 glyph", g.tiles[1].frames[2].sym, 178},
        {"ground frame 0 attribute", g.tiles[0].frames[0].attr, 6},
        {"bridge frame 0 attribute", g.tiles[2].frames[0].attr, 103},
        {"bridge glyph across the horizontal stretch", g.tiles[3].frames[0].sym, 186},
        {"a wall's template", g.objects[77].kind, 0},
        {"a wall's glyph", g.objects[77].frames[0].sym, 219},
        {"a wall's attribute", g.objects[77].frames[0].attr, 6},
        {"stone wall attribute", g.object_types[1].frames[0].attr, 7},
        // the player, the creature and the gold
        {"player x", player.x, 1},
        {"player y", player.y, 1},
        {"player delay", player.delay, 500},
        {"player ctime", player.ctime, 0},
        {"player gold", player.gold, 0},
        {"player kind", player.kind, 0},
        {"player glyph", player.look.sym, 64},
        {"player attribute", player.look.attr, 11},
        {"creature x", creature.x, 55},
        {"creature y", creature.y, 22},
        {"creature delay", creature.delay, 1000},
        {"creature ctime", creature.ctime, 0},
        {"creature kind", creature.kind, 1},
        {"creature glyph", creature.look.sym, 244},
        {"creature attribute", creature.look.attr, 2},
        {"gold value", gold.value, 1},
        {"gold kind", gold.kind, 0},
        {"gold glyph", gold.look.sym, 36},
        {"gold attribute", gold.look.attr, 14},
        {"gold level", gold.level, 0},
    };
    for (const tfact& f : facts)
        EXPECT_EQ(f.got, f.want) << f.what;
    EXPECT_STREQ(player.name, "dweller");
    EXPECT_STREQ(creature.name, "salamander");
    EXPECT_STREQ(g.tiles[2].name, "bridge");
    EXPECT_STREQ(g.tiles[3].name, "bridge");
}

// Every border cell holds the wall that the order of placing gives it.
TEST(WorldSetup, BorderWallIndices)
{
    auto game = new_game();
    const tgame& g = *game;
    for (int x = 0; x < 60; x++) {
        EXPECT_EQ(g.object_at[0][x][0], 2 * x);
        EXPECT_EQ(g.object_at[0][x][24], 2 * x + 1);
    }
    // The sides go on from 120 and leave out y = 0 and y = 24, whose corners already have walls.
    // Row 23 gets 120 + 2 * 22 = 164 and 165, the last index.
    for (int y = 1; y < 24; y++) {
        EXPECT_EQ(g.object_at[0][0][y], 120 + 2 * (y - 1));
        EXPECT_EQ(g.object_at[0][59][y], 121 + 2 * (y - 1));
    }
    // The other direction: each entry's own coordinates must lead back to its index. Two walls on
    // one cell would fail here, as a cell holds one index.
    for (int i = 0; i < g.object_count; i++) {
        EXPECT_EQ(g.object_at[0][g.objects[i].x][g.objects[i].y], i);
        EXPECT_EQ(g.objects[i].level, 0);
    }
}

bool same_object(const tobject& p, const tobject& q)
{
    return p.x == q.x && p.y == q.y && p.level == q.level && p.kind == q.kind && p.nframes == q.nframes
        && std::strcmp(p.name, q.name) == 0 && p.frames[0] == q.frames[0];
}

bool same_item(const titem& p, const titem& q)
{
    return p.x == q.x && p.y == q.y && p.level == q.level && p.value == q.value && p.kind == q.kind
        && std::strcmp(p.name, q.name) == 0 && p.look == q.look;
}

bool same_char(const tchar& p, const tchar& q)
{
    return p.x == q.x && p.y == q.y && p.level == q.level && p.delay == q.delay && p.ctime == q.ctime
        && p.gold == q.gold && p.kind == q.kind && std::strcmp(p.name, q.name) == 0 && p.look == q.look;
}

// Every field that any operation reads, field by field (padding and the
// places setup leaves alone may differ).
void expect_same_world(const tgame& a, const tgame& b)
{
    EXPECT_EQ(a.gtime, b.gtime);
    EXPECT_EQ(a.game_over, b.game_over);
    EXPECT_EQ(a.maps[0].w, b.maps[0].w);
    EXPECT_EQ(a.maps[0].h, b.maps[0].h);
    for (int x = 0; x < a.maps[0].w; x++)
        for (int y = 0; y < a.maps[0].h; y++)
            EXPECT_EQ(a.maps[0].cell[x][y], b.maps[0].cell[x][y]);
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(a.tiles[t].walk, b.tiles[t].walk);
        EXPECT_EQ(a.tiles[t].nframes, b.tiles[t].nframes);
        EXPECT_STREQ(a.tiles[t].name, b.tiles[t].name);
        for (int f = 0; f < a.tiles[t].nframes; f++)
            EXPECT_EQ(a.tiles[t].frames[f], b.tiles[t].frames[f]);
    }
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(same_object(a.object_types[i], b.object_types[i])) << i;
    EXPECT_TRUE(same_item(a.item_types[0], b.item_types[0]));
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(same_char(a.char_types[i], b.char_types[i])) << i;
    // The loops below index both records up to a's counts, so these must be equal first. A failed
    // ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(a.object_count, b.object_count);
    ASSERT_EQ(a.item_count, b.item_count);
    ASSERT_EQ(a.char_count, b.char_count);
    for (int i = 0; i < a.object_count; i++)
        EXPECT_TRUE(same_object(a.objects[i], b.objects[i])) << i;
    for (int i = 0; i < a.item_count; i++)
        EXPECT_TRUE(same_item(a.items[i], b.items[i])) << i;
    for (int i = 0; i < a.char_count; i++)
        EXPECT_TRUE(same_char(a.chars[i], b.chars[i])) << i;
    // Arrays of int32_t have no padding, so memcmp is exact. It spans all levels and the cells
    // outside the map, so setup has to write the grids whole, not just the part in use.
    EXPECT_EQ(std::memcmp(a.object_at, b.object_at, sizeof a.object_at), 0);
    EXPECT_EQ(std::memcmp(a.char_at, b.char_at, sizeof a.char_at), 0);
    EXPECT_EQ(std::memcmp(a.item_at, b.item_at, sizeof a.item_at), 0);
}

// The second record held a played game's leftovers (here: noise) before;
// setup owes it nothing.
TEST(WorldSetup, TwoGamesStartAlike)
{
    auto first = new_game();
    auto second = std::make_unique<tgame>();
    // An int32_t that setup does not write stays 0x5A5A5A5A, neither 0 nor -1, while make_unique
    // value-initialized the first record. A compared field that setup missed would thus differ
    // between the two.
    std::memset(static_cast<void*>(second.get()), 0x5A, sizeof(tgame));
    game_set(*second);
    expect_same_world(*first, *second);
}

// One row of the table in AfterSetup. The three queries share a signature, so a pointer can select
// one; they take x, y, level, while the grids are indexed level first.
struct tquery {
    const char* what;
    int (*query)(const tgame&, int, int, int);
    int x, y, level;
    int want;
};

TEST(CellQueries, AfterSetup)
{
    auto game = new_game();
    // A query gives an index into its list, or -1 for no match. The level must match as well as x
    // and y, and coordinates off the map answer like an empty cell.
    const tquery queries[] = {
        {"object at (0, 0)", game_get_objectidxy, 0, 0, 0, 0},
        {"object at (59, 23)", game_get_objectidxy, 59, 23, 0, 165},
        {"object at (1, 1)", game_get_objectidxy, 1, 1, 0, -1},
        {"character at (1, 1)", game_get_charidxy, 1, 1, 0, 0},
        {"character at (55, 22)", game_get_charidxy, 55, 22, 0, 1},
        {"item at (3, 3)", game_get_itemidxy, 3, 3, 0, 0},
        {"object on level 1", game_get_objectidxy, 0, 0, 1, -1},
        {"character on level 1", game_get_charidxy, 1, 1, 1, -1},
        {"item on level 1", game_get_itemidxy, 3, 3, 1, -1},
        {"object at (-1, 5)", game_get_objectidxy, -1, 5, 0, -1},
        {"character at (-1, 5)", game_get_charidxy, -1, 5, 0, -1},
        {"item at (-1, 5)", game_get_itemidxy, -1, 5, 0, -1},
        {"object at (70, 10)", game_get_objectidxy, 70, 10, 0, -1},
        {"character at (70, 10)", game_get_charidxy, 70, 10, 0, -1},
        {"item at (70, 10)", game_get_itemidxy, 70, 10, 0, -1},
        {"object on level -1", game_get_objectidxy, 0, 0, -1, -1},
    };
    for (const tquery& q : queries)
        EXPECT_EQ(q.query(*game, q.x, q.y, q.level), q.want) << q.what;
}

// Where a character may stand after setup: ground, a bridge and gold are
// open; a wall, water, another character and the cells off the map are not.
TEST(CellQueries, MayStand)
{
    auto game = new_game();
    tgame& g = *game;
    g.maps[0].cell[20][5] = 1;  // water on ground, away from the river
    const struct {
        const char* what;
        int x, y;
        bool may;
    } cells[] = {
        {"ground", 2, 2, true},
        {"a bridge", 13, 7, true},
        {"gold", 3, 3, true},
        {"a wall", 0, 0, false},
        {"the river", 13, 3, false},
        {"water put there", 20, 5, false},
        {"the player", 1, 1, false},
        {"the creature", 55, 22, false},
        {"left of the map", -1, 5, false},
        {"right of the map", 60, 5, false},
        {"above the map", 5, -1, false},
        {"below the map", 5, 25, false},
    };
    for (const auto& c : cells)
        EXPECT_EQ(game_may_stand(g, c.x, c.y, 0), c.may) << c.what;
}

// The queries search the lists, not the grids.
TEST(CellQueries, ReadTheListsNotTheGrids)
{
    auto game = new_game();
    // The grids are made to disagree: two cells claim to be empty, and the third names item 7
    // though the list holds one item. Reading them would give -1 or 7 instead of 0.
    game->object_at[0][0][0] = -1;
    game->char_at[0][1][1] = -1;
    game->item_at[0][3][3] = 7;
    EXPECT_EQ(game_get_objectidxy(*game, 0, 0, 0), 0);
    EXPECT_EQ(game_get_charidxy(*game, 1, 1, 0), 0);
    EXPECT_EQ(game_get_itemidxy(*game, 3, 3, 0), 0);
}

struct RemoveItem : ::testing::Test {
    // Must stay declared before g: members are initialized in the order of declaration, and g
    // binds to *game.
    std::unique_ptr<tgame> game = new_game();
    tgame& g = *game;

    // Three gold items: worth 1 at (3, 3), 2 at (5, 5), 3 at (7, 7).
    void SetUp() override
    {
        for (int i = 1; i < 3; i++) {
            titem& it = g.items[g.item_count];
            it = g.items[0];
            it.x = it.y = 3 + 2 * i;
            it.value = 1 + i;
            // The grid gets the count from before the increment, which is the new entry's index: 1
            // for the first item added, then 2.
            g.item_at[0][it.x][it.y] = g.item_count++;
        }
    }
};

// The gap closes: the item worth 3 goes from index 2 to 1, and the query at its cell must give the
// new index.
TEST_F(RemoveItem, Middle)
{
    EXPECT_EQ(game_remove_item(g, 1), 1);
    EXPECT_EQ(g.item_count, 2);
    EXPECT_EQ(g.item_at[0][5][5], -1);
    EXPECT_EQ(g.items[0].value, 1);
    EXPECT_EQ(g.items[1].value, 3);
    EXPECT_EQ(g.items[1].x, 7);
    EXPECT_EQ(game_get_itemidxy(g, 7, 7, 0), 1);
    EXPECT_EQ(game_get_itemidxy(g, 5, 5, 0), -1);
}

// Here the order shows: the later entries shift down by one, so values 1, 2, 3 become 2, 3.
// Filling the hole with the last item would leave 3, 2.
TEST_F(RemoveItem, FirstMovesTheOthersDown)
{
    EXPECT_EQ(game_remove_item(g, 0), 1);
    EXPECT_EQ(g.item_count, 2);
    EXPECT_EQ(g.items[0].value, 2);
    EXPECT_EQ(g.items[1].value, 3);
    // Their cells of the grid move down with them.
    EXPECT_EQ(g.item_at[0][3][3], -1);
    EXPECT_EQ(g.item_at[0][5][5], 0);
    EXPECT_EQ(g.item_at[0][7][7], 1);
}

// Where a grid and its list disagree, or "": each entry's cell names it, and
// no other cell of the level names anything.
template <typename T>
std::string grid_against_list(const char* what, const int32_t (&grid)[max_levels][screenw][screenh], const T* list,
                              int count)
{
    // Once the first loop has passed, each entry has a cell of its own, since one cell cannot hold
    // two indices. So at least count cells are filled, and a total of exactly count means no
    // strays: one removed item whose cell was not cleared would make it count + 1.
    int named = 0;
    for (int i = 0; i < count; i++) {
        const T& e = list[i];
        if (grid[e.level][e.x][e.y] != i)
            return std::string(what) + " " + std::to_string(i) + " at " + std::to_string(e.x) + "," +
                   std::to_string(e.y) + ": the grid says " + std::to_string(grid[e.level][e.x][e.y]);
    }
    for (const auto& level : grid)
        for (const auto& column : level)
            for (int32_t v : column)
                named += v != -1;
    return named == count ? "" : std::string(what) + ": the grid names " + std::to_string(named) + " of " +
                                     std::to_string(count);
}

// Every operation that changes the lists keeps the grids in step, through
// games of moves, pickups, spawns and creatures' turns.
TEST(IndexGrids, StayInStepWithTheListsThroughGames)
{
    // One record serves all three games, so game_set also has to clear what the game before left
    // in it.
    auto game = std::make_unique<tgame>();
    tgame& g = *game;
    const int arrows[] = {key_up, key_down, key_left, key_right};
    unsigned seed = 7;
    for (int played = 0; played < 3; played++) {
        game_set(g);
        int dx = 0, dy = 0;
        for (int tick = 0; tick < 4000 && !g.game_over; tick++) {
            // The unsigned arithmetic may wrap around. The direction comes from bits 16 and up,
            // because the low bits of such a generator repeat after a few steps. The seed runs on
            // from game to game, so each gets other moves.
            seed = seed * 1103515245u + 12345u;
            game_player_move(g, arrows[(seed >> 16) % 4], dx, dy);
            if (tick % 20 == 0)
                game_spawn(g);
            g.gtime += 200;
            game_ai(g, 0);
            // Stays empty while all three grids agree. Checking in every tick makes the failure
            // name the tick in which they first part.
            std::string wrong = grid_against_list("object", g.object_at, g.objects, g.object_count) +
                                grid_against_list("item", g.item_at, g.items, g.item_count) +
                                grid_against_list("character", g.char_at, g.chars, g.char_count);
            ASSERT_EQ(wrong, "") << "game " << played << ", tick " << tick;
        }
    }
}

TEST_F(RemoveItem, Last)
{
    EXPECT_EQ(game_remove_item(g, 2), 1);
    EXPECT_EQ(g.item_count, 2);
    EXPECT_EQ(g.item_at[0][7][7], -1);
    EXPECT_EQ(g.items[0].value, 1);
    EXPECT_EQ(g.items[1].value, 2);
}

TEST_F(RemoveItem, OnlyThenEmpty)
{
    // Shortens the list only: the cells at (5, 5) and (7, 7) keep their indices, which this test
    // does not read.
    g.item_count = 1;
    EXPECT_EQ(game_remove_item(g, 0), 1);
    EXPECT_EQ(g.item_count, 0);
    EXPECT_EQ(game_get_itemidxy(g, 3, 3, 0), -1);
    // Index 0 is out of range in an empty list: the call must refuse, not take the count to -1.
    EXPECT_EQ(game_remove_item(g, 0), 0);
    EXPECT_EQ(g.item_count, 0);
}

TEST_F(RemoveItem, RefusedIndicesChangeNothing)
{
    auto before = std::make_unique<tgame>(g);
    // The count, 3, is the first index past the end, and -1 the last before the start. Each
    // refusal is compared with the copy taken beforehand.
    for (int i : {-1, g.item_count, 100, -100}) {
        EXPECT_EQ(game_remove_item(g, i), 0) << i;
        ASSERT_EQ(g.item_count, 3) << i;
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(same_item(g.items[k], before->items[k])) << i << ": item " << k;
        EXPECT_EQ(std::memcmp(g.item_at, before->item_at, sizeof g.item_at), 0) << i;
    }
}

}  // namespace
