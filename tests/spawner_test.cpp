// The spawner: where it draws its cells, in which order, and what it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game.h"
#include "world.h"

namespace {

struct Spawner : ::testing::Test {
    std::unique_ptr<tgame> world = std::make_unique<tgame>();
    tgame& g = *world;
    tdraws draws;  // what the generator will give, from its start

    void SetUp() override { reset(); }
    void reset()
    {
        game_set(g);
        g.gtime = 2500;  // the clock at the start of tick 21, the spawner's first run
        draws = draws_record(8);
    }

    // Ground everywhere, so that only what a test puts there refuses a cell.
    void flatten()
    {
        for (auto& column : g.maps[0].cell)
            for (int32_t& tile : column)
                tile = 0;
    }

    int col(int n) const { return draws.values[n] % 58 + 1; }
    int row(int n) const { return draws.values[n] % 23 + 1; }
    // How many draws the run made.
    int draws_made() { return ::draws_made(draws); }
};

TEST_F(Spawner, GoldColumnRowAndValueThenCreatureColumnAndRow)
{
    flatten();
    ASSERT_TRUE(col(0) != col(3) || row(1) != row(4));
    game_spawn(g);
    ASSERT_EQ(g.item_count, 2);
    const titem& gold = g.items[1];
    EXPECT_EQ(gold.x, col(0));
    EXPECT_EQ(gold.y, row(1));
    EXPECT_EQ(gold.value, draws.values[2] % 10 + 1);
    EXPECT_EQ(gold.level, 0);
    EXPECT_EQ(gold.kind, 0);
    EXPECT_EQ(gold.look.sym, 36);
    EXPECT_EQ(gold.look.attr, 14);
    EXPECT_EQ(g.item_at[0][gold.x][gold.y], 1);

    ASSERT_EQ(g.char_count, 3);
    const tchar& c = g.chars[2];
    EXPECT_EQ(c.x, col(3));
    EXPECT_EQ(c.y, row(4));
    EXPECT_EQ(c.level, 0);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.delay, 1000);
    EXPECT_EQ(c.ctime, 2500 + 3000);
    EXPECT_EQ(c.gold, 0);
    EXPECT_EQ(c.look.sym, 244);
    EXPECT_EQ(c.look.attr, 2);
    EXPECT_STREQ(c.name, "salamander");
    EXPECT_EQ(g.char_at[0][c.x][c.y], 2);
    EXPECT_EQ(draws_made(), 5);
}

// A refused gold cell costs two draws and no value; the creature's cell is
// then drawn third and fourth.
TEST_F(Spawner, RefusedGoldCellMakesNoValueDraw)
{
    enum Block { wall, water, gold, creature };
    for (Block block : {wall, water, gold, creature}) {
        reset();
        flatten();
        int x = col(0), y = row(1);
        ASSERT_TRUE(x != col(2) || y != row(3));
        switch (block) {
        case wall:
            world_add_wall(g, x, y);
            break;
        case water:
            g.maps[0].cell[x][y] = 1;
            break;
        case gold:
            g.items[0].x = x;
            g.items[0].y = y;
            break;
        case creature:
            world_move_char(g, 1, x, y);
            break;
        }
        game_spawn(g);
        EXPECT_EQ(g.item_count, 1) << block;
        ASSERT_EQ(g.char_count, 3) << block;
        EXPECT_EQ(g.chars[2].x, col(2)) << block;
        EXPECT_EQ(g.chars[2].y, row(3)) << block;
        EXPECT_EQ(draws_made(), 4) << block;
    }
}

TEST_F(Spawner, AFullItemListMakesNoGoldDraws)
{
    flatten();
    g.item_count = max_items;
    game_spawn(g);
    EXPECT_EQ(g.item_count, max_items);
    ASSERT_EQ(g.char_count, 3);
    EXPECT_EQ(g.chars[2].x, col(0));
    EXPECT_EQ(g.chars[2].y, row(1));
    EXPECT_EQ(draws_made(), 2);
}

TEST_F(Spawner, AFullCharacterListMakesNoCreatureDraws)
{
    flatten();
    g.char_count = max_chars;
    for (int i = 2; i < max_chars; i++)
        g.chars[i] = g.chars[1];  // all on the first creature's cell
    game_spawn(g);
    EXPECT_EQ(g.item_count, 2);
    EXPECT_EQ(g.char_count, max_chars);
    EXPECT_EQ(draws_made(), 3);
}

TEST_F(Spawner, FullListsMakeNoDrawsAtAll)
{
    g.item_count = max_items;
    g.char_count = max_chars;
    game_spawn(g);
    EXPECT_EQ(draws_made(), 0);
}

// A crowded world, with a wall on every other cell inside the border, and
// many runs from many states of the generator: every thing placed stands on
// a passable cell with no wall, and no two things share a cell.
TEST_F(Spawner, NeverPlacesOnAWallWaterGoldOrACharacter)
{
    for (int x = 1; x <= 58; x++)
        for (int y = 1; y <= 23; y++)
            if ((x + y) % 2 == 0 && g.char_at[0][x][y] == -1 && g.item_at[0][x][y] == -1)
                world_add_wall(g, x, y);
    int placed = 0;
    for (int run = 0; run < 400; run++) {
        int items = g.item_count, chars = g.char_count;
        game_spawn(g);
        g.gtime += 2000;
        for (int i = items; i < g.item_count; i++) {
            const titem& t = g.items[i];
            EXPECT_EQ(g.object_at[0][t.x][t.y], -1) << run;
            EXPECT_EQ(g.tiles[g.maps[0].cell[t.x][t.y]].walk, 1) << run;
            EXPECT_EQ(game_get_itemidxy(g, t.x, t.y, 0), i) << run;
            EXPECT_EQ(game_get_charidxy(g, t.x, t.y, 0), -1) << run;
            placed++;
        }
        for (int i = chars; i < g.char_count; i++) {
            const tchar& c = g.chars[i];
            EXPECT_EQ(g.object_at[0][c.x][c.y], -1) << run;
            EXPECT_EQ(g.tiles[g.maps[0].cell[c.x][c.y]].walk, 1) << run;
            EXPECT_EQ(game_get_itemidxy(g, c.x, c.y, 0), -1) << run;
            EXPECT_EQ(game_get_charidxy(g, c.x, c.y, 0), i) << run;
            placed++;
        }
    }
    EXPECT_EQ(g.item_count, max_items);
    EXPECT_EQ(g.char_count, max_chars);
    EXPECT_GE(placed, 2 * 98);
}

TEST_F(Spawner, NewGoldIsWorthOneToTen)
{
    std::vector<bool> seen(11);
    for (int run = 0; run < 300 && g.item_count < max_items; run++) {
        int before = g.item_count;
        g.char_count = max_chars;
        game_spawn(g);
        if (g.item_count > before) {
            int v = g.items[before].value;
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 10);
            seen[v] = true;
        }
    }
    for (int v = 1; v <= 10; v++)
        EXPECT_TRUE(seen[v]) << v;
}

// A map with no cell inside its border gets nothing, and costs no draws.
TEST_F(Spawner, AMapTooSmallForABorderGetsNothing)
{
    for (int size : {1, 2}) {
        reset();
        g.maps[0].w = size;
        game_spawn(g);
        EXPECT_EQ(g.item_count, 1);
        EXPECT_EQ(g.char_count, 2);
        EXPECT_EQ(draws_made(), 0);
    }
}

}  // namespace
