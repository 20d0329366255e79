// The player's step and pickup, on a world built by setup and then changed.
#include <gtest/gtest.h>

#include <memory>

#include "game.h"
#include "world.h"

namespace {

struct Player : ::testing::Test {
    std::unique_ptr<tgame> world = std::make_unique<tgame>();
    tgame& g = *world;
    int dx = 0;
    int dy = 0;

    void SetUp() override { reset(); }
    void reset()
    {
        game_set(g);
        g.gtime = 200;  // the clock of the second tick, when the player is first due
    }

    void put_player(int x, int y) { world_move_char(g, 0, x, y); }

    void move(int key) { game_player_move(g, key, dx, dy); }
};

TEST_F(Player, ArrowCodesAndTheirLettersStepOneCell)
{
    struct Case {
        int key;
        int x, y;
    } cases[] = {
        {key_up, 5, 4}, {key_down, 5, 6}, {key_left, 4, 5}, {key_right, 6, 5},  // the arrows' second codes
        {'H', 5, 4}, {'P', 5, 6}, {'K', 4, 5}, {'M', 6, 5},                  // the same codes typed
    };
    for (const Case& c : cases) {
        reset();
        put_player(5, 5);
        move(c.key);
        EXPECT_EQ(g.chars[0].x, c.x) << c.key;
        EXPECT_EQ(g.chars[0].y, c.y) << c.key;
        EXPECT_EQ(g.chars[0].ctime, 700) << c.key;
        EXPECT_EQ(g.char_at[0][5][5], -1) << c.key;
        EXPECT_EQ(g.char_at[0][c.x][c.y], 0) << c.key;
        EXPECT_EQ(dx, c.x - 5) << c.key;
        EXPECT_EQ(dy, c.y - 5) << c.key;
    }
}

TEST_F(Player, OtherCodesAndTheArrowPrefixesDoNothing)
{
    const int keys[] = {key_function, key_extended, key_escape, '1', 'h', 'm', key_home, key_page_up, key_end, key_page_down};
    for (int key : keys) {
        move(key);
        EXPECT_EQ(g.chars[0].x, 1) << key;
        EXPECT_EQ(g.chars[0].y, 1) << key;
        EXPECT_EQ(g.chars[0].ctime, 0) << key;
    }
}

// The test is strict and unsigned: equal clocks wait, and a ctime that went
// negative as a signed number is a very late time, not an early one.
TEST_F(Player, ActsOnlyOnceTheClockHasPassedItsTime)
{
    struct Case {
        int32_t ctime;
        uint32_t gtime;
        bool moves;
    } cases[] = {
        {0, 0, false},
        {0, 1, true},
        {700, 700, false},
        {700, 800, true},
        {-100, 200, false},
        {-100, 4294967196u, false},
        {-100, 4294967197u, true},
        {2147483647, 2147483648u, true},
    };
    for (const Case& c : cases) {
        reset();
        g.chars[0].ctime = c.ctime;
        g.gtime = c.gtime;
        move(key_right);
        EXPECT_EQ(g.chars[0].x, c.moves ? 2 : 1) << c.ctime << " " << c.gtime;
        uint32_t ctime = c.moves ? c.gtime + 500u : static_cast<uint32_t>(c.ctime);
        EXPECT_EQ(static_cast<uint32_t>(g.chars[0].ctime), ctime);
    }
}

TEST_F(Player, WallsWaterAndCreaturesStopItAndLeaveItReady)
{
    // Wall above and left of (1, 1); water at (13, 5) right of (12, 5); the
    // first creature at (55, 22).
    struct Case {
        int x, y, key;
    } cases[] = {{1, 1, key_up}, {1, 1, key_left}, {12, 5, key_right}, {14, 5, key_left}, {54, 22, key_right},
                 {55, 21, key_down}};
    for (const Case& c : cases) {
        reset();
        put_player(c.x, c.y);
        move(c.key);
        EXPECT_EQ(g.chars[0].x, c.x) << c.x << "," << c.y << " " << c.key;
        EXPECT_EQ(g.chars[0].y, c.y) << c.x << "," << c.y << " " << c.key;
        EXPECT_EQ(g.chars[0].ctime, 0);
        EXPECT_EQ(g.char_at[0][c.x][c.y], 0);
        EXPECT_EQ(g.chars[1].x, 55);
        EXPECT_EQ(g.char_at[0][55][22], 1);
    }
}

TEST_F(Player, CrossesABridge)
{
    put_player(12, 7);
    move(key_right);
    EXPECT_EQ(g.chars[0].x, 13);  // the bridge over the river at (13, 7)
}

TEST_F(Player, PicksUpGoldAtNoExtraCost)
{
    // Three items; the player takes the middle one, worth 7.
    for (int i = 1; i < 3; i++) {
        g.items[i] = g.items[0];
        g.items[i].x = 3 + i;
        g.item_at[0][3 + i][3] = i;
    }
    g.items[1].value = 7;
    g.item_count = 3;
    put_player(4, 2);
    move(key_down);
    EXPECT_EQ(g.chars[0].gold, 7);
    EXPECT_EQ(g.chars[0].ctime, 700);
    EXPECT_EQ(g.item_count, 2);
    EXPECT_EQ(game_get_itemidxy(g, 4, 3, 0), -1);
    EXPECT_EQ(game_get_itemidxy(g, 5, 3, 0), 1);
    EXPECT_EQ(game_get_itemidxy(g, 3, 3, 0), 0);

    g.gtime = 1000;
    move(key_right);
    EXPECT_EQ(g.chars[0].gold, 8);
    EXPECT_EQ(g.item_count, 1);
    move(key_right);  // waiting until the clock passes 1500: dropped
    EXPECT_EQ(g.chars[0].x, 5);
    EXPECT_EQ(g.chars[0].ctime, 1500);
}

// Without border walls the map's edge itself stops the player.
TEST_F(Player, TheEdgeOfAMapWithoutWallsStopsIt)
{
    world_clear_walls(g);
    struct Case {
        int x, y, key;
    } cases[] = {{0, 5, key_left}, {59, 5, key_right}, {5, 0, key_up}, {5, 24, key_down}};
    for (const Case& c : cases) {
        put_player(c.x, c.y);
        g.chars[0].ctime = 0;
        move(c.key);
        EXPECT_EQ(g.chars[0].x, c.x);
        EXPECT_EQ(g.chars[0].y, c.y);
        EXPECT_EQ(g.chars[0].ctime, 0);
    }
}

}  // namespace
