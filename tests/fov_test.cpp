// The field of view: the reference reading of its rules on a worked ray and
// on the cases that show its rules, and game_fov_columns (in game_fov's
// flags, and as its bits) against the reference.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fov.h"
#include "fov_flags.h"
#include "fov_maps.h"
#include "fov_reference.h"
#include "game.h"
#include "world.h"

namespace {

using tgrid = bool[screenw][screenh];
using tcells = std::vector<std::pair<int, int>>;

// game_fov_columns, the frame's form of the view, holds the cells that
// game_fov flagged (fast, cleared first) as bits, and none off the map.
void expect_columns_match(const tgame& g, int level, const tgrid& fast)
{
    uint32_t seen[screenw];
    game_fov_columns(g, level, seen);
    for (int x = 0; x < screenw; x++) {
        ASSERT_EQ(seen[x] >> screenh, 0u) << "column " << x;
        for (int y = 0; y < screenh; y++) {
            const bool on_map = x < g.maps[level].w && y < g.maps[level].h;
            ASSERT_EQ((seen[x] >> y & 1) != 0, on_map && fast[x][y]) << "bit (" << x << ", " << y << ")";
        }
    }
}

struct FovTest : ::testing::Test {
    std::unique_ptr<tgame> game = std::make_unique<tgame>();
    tgame& g = *game;

    void SetUp() override { game_set(g); }

    void move_player(int x, int y) { world_move_char(g, 0, x, y); }
    // The field of view reads walls from the grid alone, so a test may wall
    // in more cells than the list of objects holds.
    void add_wall(int x, int y) { g.object_at[0][x][y] = 0; }
    void remove_creature()
    {
        g.char_at[0][g.chars[1].x][g.chars[1].y] = -1;
        g.char_count = 1;
    }

    // The hidden cells of level 0's map, by the reference and by game_fov,
    // which must agree on the whole map; and game_fov_columns, the frame's
    // form, must hold the same cells as bits and none off the map.
    tcells hidden()
    {
        tgrid ref = {};
        tgrid fast = {};
        fov_reference(g, 0, ref);
        game_fov(g, 0, fast);
        expect_columns_match(g, 0, fast);
        tcells cells;
        for (int y = 0; y < g.maps[0].h; y++)
            for (int x = 0; x < g.maps[0].w; x++) {
                EXPECT_EQ(ref[x][y], fast[x][y]) << "(" << x << ", " << y << ")";
                if (!ref[x][y])
                    cells.push_back({x, y});
            }
        return cells;
    }
};

bool contains(const tcells& cells, int x, int y)
{
    for (auto [cx, cy] : cells)
        if (cx == x && cy == y)
            return true;
    return false;
}

// The relative cells a ray from the player's centre to the corner at
// (dx, dy) is tested in, one per step, and how it ends on an open map.
std::pair<tcells, fov_ref_ray_end> trace(float dx, float dy)
{
    tcells tested;
    fov_ref_ray_end end = fov_ref_ray(0, 0, dx, dy, [&](int cx, int cy) {
        tested.push_back({cx, cy});
        return false;
    });
    return {tested, end};
}

tcells runs(const tcells& cells)
{
    tcells out;
    for (auto c : cells)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    return out;
}

TEST(FovReference, WorkedRay)
{
    const float len = fov_ref_len(3.5f, 1.5f);
    EXPECT_EQ(len, 3.8078866f);
    EXPECT_EQ(fov_ref_stepof(3.5f, len), 0.27574351f);
    EXPECT_EQ(fov_ref_stepof(1.5f, len), 0.11817579f);
    auto [tested, end] = trace(3.5f, 1.5f);
    EXPECT_EQ(runs(tested), (tcells{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_TRUE(end.reached);
    EXPECT_EQ(end.steps, 13);
    EXPECT_EQ(tested.size(), 12u);
    EXPECT_EQ(std::make_pair(end.cx, end.cy), std::make_pair(4, 2));
}

// The step is 0.3 in single precision, not in double.
TEST(FovReference, StepConstant)
{
    EXPECT_EQ(double(fov_ref_step), 0.300000011920928955078125);
}

TEST(FovReference, NearestCornerOnTheThirdStep)
{
    for (float dx : {-0.5f, 0.5f})
        for (float dy : {-0.5f, 0.5f}) {
            auto [tested, end] = trace(dx, dy);
            EXPECT_EQ(tested, (tcells{{0, 0}, {0, 0}}));
            EXPECT_TRUE(end.reached);
            EXPECT_EQ(end.steps, 3);
        }
}

TEST_F(FovTest, OpenSetupMapWithoutCreatureShowsEverything)
{
    remove_creature();
    for (auto [x, y] : {std::pair{1, 1}, {30, 12}}) {
        move_player(x, y);
        EXPECT_EQ(hidden(), tcells{}) << "from (" << x << ", " << y << ")";
    }
}

// Two border cells behind the creature, from both places.
TEST_F(FovTest, CreatureCastsAShadow)
{
    for (auto [x, y] : {std::pair{1, 1}, {30, 12}}) {
        move_player(x, y);
        EXPECT_EQ(hidden(), (tcells{{58, 24}, {59, 24}})) << "from (" << x << ", " << y << ")";
    }
}

TEST_F(FovTest, BoxedInPlayerSeesItsRowColumnAndWalls)
{
    move_player(30, 12);
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            if (dx || dy)
                add_wall(30 + dx, 12 + dy);
    tcells cells = hidden();
    EXPECT_EQ(cells.size(), 60u * 25u - (60u + 25u - 1u) - 4u);
    for (auto [x, y] : cells) {
        EXPECT_NE(x, 30);
        EXPECT_NE(y, 12);
        EXPECT_FALSE(std::abs(x - 30) <= 1 && std::abs(y - 12) <= 1);
    }
}

// Even with every other cell of the map a wall.
TEST_F(FovTest, DiagonalNeighboursAlwaysSeen)
{
    move_player(30, 12);
    remove_creature();
    for (int x = 1; x < 59; x++)
        for (int y = 1; y < 24; y++)
            if (x != 30 || y != 12)
                add_wall(x, y);
    tcells cells = hidden();
    for (auto [x, y] : {std::pair{29, 11}, {31, 11}, {29, 13}, {31, 13}})
        EXPECT_FALSE(contains(cells, x, y)) << x << ", " << y;
    EXPECT_TRUE(contains(cells, 32, 14));
}

TEST_F(FovTest, WallIsSeenAndHidesTheCellBehind)
{
    move_player(5, 5);
    add_wall(6, 6);
    tcells cells = hidden();
    EXPECT_FALSE(contains(cells, 6, 6));
    EXPECT_TRUE(contains(cells, 7, 7));
}

TEST_F(FovTest, WallInThePlayersRow)
{
    move_player(5, 5);
    add_wall(6, 5);
    tcells cells = hidden();
    for (int x = 0; x < 60; x++)
        EXPECT_FALSE(contains(cells, x, 5)) << x;
    EXPECT_FALSE(contains(cells, 7, 4));
    EXPECT_FALSE(contains(cells, 7, 6));
    EXPECT_TRUE(contains(cells, 8, 4));
    EXPECT_TRUE(contains(cells, 8, 6));
}

// The river lies between (1, 1) and the creature's side; gold lies on every
// cell of row 2 and the player stands in the way of every ray.
TEST_F(FovTest, WaterGoldAndThePlayerDontBlock)
{
    remove_creature();
    for (int x = 2; x < 58; x++) {
        titem& gold = g.items[g.item_count];
        gold = g.items[0];
        gold.x = x;
        gold.y = 2;
        g.item_at[0][x][2] = g.item_count++;
    }
    EXPECT_EQ(hidden(), tcells{});
}

// A creature is any character but the player; the player's own index on
// another cell (which the game never makes) lets rays pass as well.
TEST_F(FovTest, OnlyCharactersOneAndUpBlock)
{
    remove_creature();
    move_player(30, 12);
    g.char_at[0][31][13] = 0;
    EXPECT_EQ(hidden(), tcells{});
    g.char_at[0][31][13] = 2;
    EXPECT_TRUE(contains(hidden(), 32, 14));
}

TEST_F(FovTest, PlayerOffTheMapSeesOnlyItsRowAndColumn)
{
    g.maps[0].w = 20;
    move_player(25, 12);
    tcells cells = hidden();
    EXPECT_EQ(cells.size(), 20u * 25u - 20u);
}

// Below the map it sees its column there, and nothing when it is below and
// to the right.
TEST_F(FovTest, PlayerBelowTheMapSeesOnlyItsColumn)
{
    struct tcase {
        int w, x;
        size_t hidden;
    };
    for (const tcase& c : {tcase{60, 30, 60u * 10u - 10u}, tcase{20, 25, 20u * 10u}}) {
        g.maps[0].w = c.w;
        g.maps[0].h = 10;
        move_player(c.x, 15);
        EXPECT_EQ(hidden().size(), c.hidden) << "map " << c.w << " x 10";
    }
}

// Flags outside the map are left as they were.
TEST_F(FovTest, NothingWrittenOutsideTheMap)
{
    move_player(30, 12);
    tgrid fast = {};
    game_fov(g, 0, fast);
    for (int x = 60; x < screenw; x++)
        for (int y = 0; y < screenh; y++)
            EXPECT_FALSE(fast[x][y]) << x << ", " << y;
}

TEST_F(FovTest, MatchesReferenceOnSetupMap)
{
    for (int y = 1; y < 24; y += 3)
        for (int x = 1; x < 59; x += 4) {
            if (g.char_at[0][x][y] >= 1)
                continue;
            move_player(x, y);
            tgrid ref = {};
            tgrid fast = {};
            fov_reference(g, 0, ref);
            game_fov(g, 0, fast);
            for (int cy = 0; cy < 25; cy++)
                for (int cx = 0; cx < 60; cx++)
                    ASSERT_EQ(ref[cx][cy], fast[cx][cy])
                        << "player (" << x << ", " << y << "), cell (" << cx << ", " << cy << ")";
        }
}

// The maps the benchmark measures.
TEST(FovMaps, MatchReference)
{
    auto game = std::make_unique<tgame>();
    tgame& g = *game;
    for (const tfov_map& m : fov_maps) {
        fov_map_build(g, m);
        tgrid ref = {};
        tgrid fast = {};
        fov_reference(g, 0, ref);
        game_fov(g, 0, fast);
        for (int y = 0; y < g.maps[0].h; y++)
            for (int x = 0; x < g.maps[0].w; x++)
                ASSERT_EQ(ref[x][y], fast[x][y]) << m.name << ", cell (" << x << ", " << y << ")";
    }
}

// Maps of any size up to the grids', walls and creatures at any density, the
// player anywhere on them, on any level; now and then a wall under the player.
TEST(FovRandom, MatchesReference)
{
    auto game = std::make_unique<tgame>();
    tgame& g = *game;
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; round++) {
        const int level = pick(0, max_levels - 1);
        tmap& map = g.maps[level];
        map.w = round % 4 == 0 ? screenw : pick(1, screenw);
        map.h = round % 4 == 0 ? screenh : pick(1, screenh);
        // Every other round a dense map: a fifth of the cells or more stop
        // rays, up to most of them.
        const int wall_pct = round % 2 == 0 ? pick(0, 40) : pick(20, 70);
        const int creature_pct = pick(0, 10);
        for (int x = 0; x < screenw; x++)
            for (int y = 0; y < screenh; y++) {
                g.object_at[level][x][y] = pick(0, 99) < wall_pct ? pick(0, max_objects - 1) : -1;
                g.char_at[level][x][y] = pick(0, 99) < creature_pct ? pick(1, max_chars - 1) : -1;
            }
        g.chars[0].x = pick(0, map.w - 1);
        g.chars[0].y = pick(0, map.h - 1);
        g.char_at[level][g.chars[0].x][g.chars[0].y] = 0;
        if (round % 20 != 7)
            g.object_at[level][g.chars[0].x][g.chars[0].y] = -1;

        tgrid ref = {};
        tgrid fast = {};
        fov_reference(g, level, ref);
        game_fov(g, level, fast);
        expect_columns_match(g, level, fast);
        for (int y = 0; y < map.h; y++)
            for (int x = 0; x < map.w; x++)
                ASSERT_EQ(ref[x][y], fast[x][y])
                    << "round " << round << ", map " << map.w << " x " << map.h << ", player ("
                    << g.chars[0].x << ", " << g.chars[0].y << "), cell (" << x << ", " << y << ")";
    }
}

}  // namespace
