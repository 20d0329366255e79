// The creatures' turns on a world built by setup and then changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game.h"
#include "world.h"

namespace {

struct Ai : ::testing::Test {
    std::unique_ptr<tgame> world = std::make_unique<tgame>();
    tgame& g = *world;
    tdraws draws;

    void SetUp() override { reset(); }
    // A new world, the generator at its start, the player at (20, 5).
    void reset()
    {
        game_set(g);
        g.gtime = 200;
        draws = draws_record(64);
        put(0, 20, 5);
    }

    void from_draw(int n) { draws_from(draws, n); }
    // The first draw from which the next values satisfy want.
    int draw_where(const std::function<bool(int, int)>& want) const
    {
        const std::vector<int>& v = draws.values;
        for (int n = 0; n + 1 < static_cast<int>(v.size()); n++)
            if (want(v[n], v[n + 1]))
                return n;
        return -1;
    }
    int draws_made() { return ::draws_made(draws); }

    void put(int i, int x, int y) { world_move_char(g, i, x, y); }
    // Creature i of the template, due now, at (x, y).
    void creature(int i, int x, int y)
    {
        g.chars[i] = g.char_types[1];
        g.chars[i].kind = 1;
        g.chars[i].x = g.chars[i].y = 0;
        put(i, x, y);
        if (g.char_count <= i)
            g.char_count = i + 1;
    }
    void water(int x, int y) { g.maps[0].cell[x][y] = 1; }
};

TEST_F(Ai, CatchesFromBesideNotFromADiagonalOrFurther)
{
    struct Case {
        int dx, dy;
        bool caught;
        int draws;
    } cases[] = {
        {0, -1, true, 0}, {0, 1, true, 0}, {-1, 0, true, 0}, {1, 0, true, 0},
        {1, 1, false, 2}, {-1, 1, false, 2}, {1, -1, false, 2}, {-1, -1, false, 2},
        {2, 0, false, 1}, {0, -2, false, 1}, {2, 1, false, 1}, {2, 2, false, 1},
    };
    for (const Case& c : cases) {
        reset();
        creature(1, 20 + c.dx, 5 + c.dy);
        EXPECT_EQ(game_ai(g, 0), 1);
        EXPECT_EQ(g.game_over, c.caught ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(draws_made(), c.draws) << c.dx << "," << c.dy;
        if (c.caught) {
            EXPECT_EQ(g.chars[1].ctime, 0);
        }
    }
}

TEST_F(Ai, OnlyDueCreaturesOfTheLevelAct)
{
    struct Case {
        int32_t ctime;
        uint32_t gtime;
        int level;
        bool acts;
    } cases[] = {
        {200, 200, 0, false},
        {199, 200, 0, true},
        {201, 200, 0, false},
        {-1, 200, 0, false},  // unsigned: the latest time there is
        {-1, 4294967295u, 0, false},
        {2147483647, 2147483648u, 0, true},
        {0, 200, 1, false},   // the creature of another level
    };
    for (const Case& c : cases) {
        reset();
        creature(1, 21, 5);
        g.chars[1].ctime = c.ctime;
        g.chars[1].level = c.level;
        g.gtime = c.gtime;
        game_ai(g, 0);
        EXPECT_EQ(g.game_over, c.acts ? 1 : 0) << c.ctime << " " << c.gtime << " " << c.level;
    }
}

TEST_F(Ai, TheCatchEndsTheTurnsOfTheCall)
{
    creature(1, 30, 3);
    creature(2, 40, 3);
    creature(3, 20, 6);   // beside the player at (20, 5)
    creature(4, 20, 4);
    g.chars[2].ctime = 5000;  // not due
    game_ai(g, 0);
    EXPECT_EQ(g.game_over, 1);
    EXPECT_EQ(draws_made(), 1);  // creature 1's random step only
    EXPECT_NE(g.chars[1].ctime, 0);
    EXPECT_EQ(g.chars[3].ctime, 0);
    EXPECT_EQ(g.chars[4].ctime, 0);
    EXPECT_EQ(g.chars[4].x, 20);
    EXPECT_EQ(g.chars[4].y, 4);
}

// From (21, 6), diagonal to the player at (20, 5): the axis draw picks the
// row's cell (20, 6) or the column's (21, 5) first, then the other; the
// random step is still drawn, and tried only if neither was taken.
TEST_F(Ai, StepsInBesideThePlayerFromADiagonal)
{
    enum { none, row_cell, column_cell, both };
    struct Case {
        int axis;
        int blocked;
        int x, y;  // -1: where the random step leads
    } cases[] = {
        {0, none, 20, 6},
        {0, row_cell, 21, 5},
        {1, none, 21, 5},
        {1, column_cell, 20, 6},
        {0, both, -1, -1},
        {1, both, -1, -1},
    };
    for (const Case& c : cases) {
        for (int step = 0; step < 4; step++) {
            reset();
            int n = draw_where([&](int a, int b) { return a % 2 == c.axis && b % 4 == step; });
            ASSERT_GE(n, 0);
            from_draw(n);
            creature(1, 21, 6);
            if (c.blocked == row_cell || c.blocked == both)
                water(20, 6);
            if (c.blocked == column_cell || c.blocked == both) {
                creature(2, 21, 5);  // beside the player, but not due
                g.chars[2].ctime = 99999;
            }
            game_ai(g, 0);
            // Up and left lead to the blocked cells; down and right are free.
            const int wander[4][2] = {{21, 6}, {21, 6}, {21, 7}, {22, 6}};
            int x = c.x == -1 ? wander[step][0] : c.x;
            int y = c.y == -1 ? wander[step][1] : c.y;
            EXPECT_EQ(g.chars[1].x, x) << c.axis << " " << c.blocked << " " << step;
            EXPECT_EQ(g.chars[1].y, y) << c.axis << " " << c.blocked << " " << step;
            EXPECT_EQ(g.chars[1].ctime, 200 + 1000);
            EXPECT_EQ(g.char_at[0][x][y], 1);
            if (x != 21 || y != 6) {
                EXPECT_EQ(g.char_at[0][21][6], -1);
            }
            EXPECT_EQ(g.game_over, 0);
            EXPECT_EQ(draws_made(), 2);
        }
    }
}

TEST_F(Ai, WandersOneStepByTheDrawOrWaitsForTheNextCall)
{
    // From (30, 5): up, left, down, right by the draw % 4.
    const int to[4][2] = {{30, 4}, {29, 5}, {30, 6}, {31, 5}};
    for (int r = 0; r < 4; r++) {
        reset();
        from_draw(draw_where([&](int a, int) { return a % 4 == r; }));
        creature(1, 30, 5);
        game_ai(g, 0);
        EXPECT_EQ(g.chars[1].x, to[r][0]) << r;
        EXPECT_EQ(g.chars[1].y, to[r][1]) << r;
        EXPECT_EQ(g.chars[1].ctime, 1200) << r;
        EXPECT_EQ(g.char_at[0][30][5], -1) << r;
        EXPECT_EQ(g.char_at[0][to[r][0]][to[r][1]], 1) << r;
    }

    // Refused: the wall above (30, 1), water left of (14, 5), another
    // creature below. The creature stays due and draws afresh next call.
    struct Case {
        int x, y, r;
    } refused[] = {{30, 1, 0}, {14, 5, 1}, {30, 5, 2}};
    for (const Case& c : refused) {
        reset();
        int n = draw_where([&](int a, int) { return a % 4 == c.r; });
        from_draw(n);
        creature(1, c.x, c.y);
        creature(2, 30, 6);
        g.chars[2].ctime = 99999;
        game_ai(g, 0);
        EXPECT_EQ(g.chars[1].x, c.x) << c.r;
        EXPECT_EQ(g.chars[1].y, c.y) << c.r;
        EXPECT_EQ(g.chars[1].ctime, 0) << c.r;
        EXPECT_EQ(draws_made(), 1);
        from_draw(n + 1);
        game_ai(g, 0);
        EXPECT_EQ(draws_made(), 1);
    }
}

TEST_F(Ai, StepsOntoGoldAndLeavesIt)
{
    from_draw(draw_where([](int a, int) { return a % 4 == 3; }));
    creature(1, 2, 3);  // left of the first gold at (3, 3)
    game_ai(g, 0);
    EXPECT_EQ(g.chars[1].x, 3);
    EXPECT_EQ(g.item_count, 1);
    EXPECT_EQ(game_get_itemidxy(g, 3, 3, 0), 0);
}

// Without border walls a creature on the map's edge may not leave the map.
TEST_F(Ai, TheEdgeOfAMapWithoutWallsIsNotFree)
{
    world_clear_walls(g);
    struct Case {
        int x, y, r;
    } cases[] = {{30, 0, 0}, {0, 5, 1}, {30, 24, 2}, {59, 5, 3}};
    for (const Case& c : cases) {
        g.chars[1].ctime = 0;
        from_draw(draw_where([&](int a, int) { return a % 4 == c.r; }));
        put(1, c.x, c.y);
        game_ai(g, 0);
        EXPECT_EQ(g.chars[1].x, c.x) << c.r;
        EXPECT_EQ(g.chars[1].y, c.y) << c.r;
        EXPECT_EQ(g.chars[1].ctime, 0) << c.r;
    }
}

// Placed at the start of tick 21 (clock 2500), a creature waits 3000: its
// turn in tick 44 sees the clock at 5500, in tick 45 at 5700.
TEST_F(Ai, ANewCreatureWaitsThreeDelaysEvenBesideThePlayer)
{
    g.gtime = 2500;
    g.chars[1].ctime = 99999;
    game_spawn(g);
    ASSERT_EQ(g.char_count, 3);
    const tchar& c = g.chars[2];
    put(0, c.x - 1, c.y);
    g.gtime = 5500;
    game_ai(g, 0);
    EXPECT_EQ(g.game_over, 0);
    g.gtime = 5700;
    game_ai(g, 0);
    EXPECT_EQ(g.game_over, 1);
}

}  // namespace
