// Whole games from the menu on the virtual backend, checked on the screen at
// every sleep: the opening, the clock, the player's pace and pickup, the
// spawner's first run, the end of a game and a second game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tempdir.h"
#include "vscreen.h"

namespace {

// The screen as it was when a sleep began. shots[0] is the opening page's
// sleep; shots[k] is the sleep that ends tick k.
struct shot {
    long long clock;
    int ms;
    tsym cells[screenh][screenw];
};
std::vector<shot> shots;

void take_shot(long long clock, int ms)
{
    shots.push_back(shot{clock, ms, {}});
    std::copy(&screen.cells[0][0], &screen.cells[0][0] + screenw * screenh, &shots.back().cells[0][0]);
}

// Tick k (from 1) starts at this virtual time, after the opening's second;
// a code scripted then is read in that tick.
long long tick_ms(int k)
{
    return 1000 + 50LL * (k - 1);
}

// A game from the menu: 1 at time 0, the codes at their ticks, Escape in the
// last tick; the menu then waits for a key that never comes.
std::vector<vt_key> game(const std::vector<std::pair<int, int>>& codes, int escape_tick)
{
    std::vector<vt_key> keys{{0, '1'}};
    for (auto [tick, code] : codes)
        keys.push_back(vt_key{tick_ms(tick), code});
    keys.push_back(vt_key{tick_ms(escape_tick), key_escape});
    return keys;
}

// Columns 62.. of a row of a shot: a status line.
std::string panel(const shot& s, int y)
{
    std::string text;
    for (int x = 62; x < screenw; x++)
        text += s.cells[y][x].sym ? static_cast<char>(s.cells[y][x].sym) : ' ';
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::pair<int, int> player(const shot& s)
{
    for (int y = 0; y < 25; y++)
        for (int x = 0; x < 60; x++)
            if (s.cells[y][x].sym == 64)
                return {x, y};
    return {-1, -1};
}

int ticks_run()
{
    int n = 0;
    for (int ms : vt_sleeps())
        n += ms == 50;
    return n;
}

struct GameLoop : ::testing::Test {
    void SetUp() override
    {
        shots.clear();
        vt_on_sleep(take_shot);
    }
    void TearDown() override { vt_on_sleep(nullptr); }
};

// The same, in an empty working directory of its own.
struct GameOpening : TempDirTest {
    void SetUp() override
    {
        TempDirTest::SetUp();
        shots.clear();
        vt_on_sleep(take_shot);
    }
    void TearDown() override
    {
        vt_on_sleep(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(GameOpening, OpeningPageForASecondThenBlackThenTheMap)
{
    // Every cell 'A' in yellow on blue.
    std::string page;
    for (int y = 0; y < 25; y++) {
        for (int x = 0; x < 80; x++)
            page += x ? "\t65\t30" : "65\t30";
        if (y < 24)
            page += "\n";
    }
    spit("1.scr", page);
    EXPECT_EQ(run_program(game({}, 1)), "keys");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clock, 0);
    EXPECT_EQ(shots[0].ms, 1000);
    const shot& opening = shots[0];
    EXPECT_EQ(opening.cells[0][0].sym, 65);
    EXPECT_EQ(opening.cells[0][0].attr, 30);
    EXPECT_EQ(opening.cells[24][79].attr, 30);
    std::string loading;
    for (int x = 2; x < 12; x++) {
        loading += static_cast<char>(opening.cells[24][x].sym);
        EXPECT_EQ(opening.cells[24][x].attr, 7);
    }
    EXPECT_EQ(loading, "Loading...");
    EXPECT_EQ(opening.cells[24][1].sym, 65);
    EXPECT_EQ(opening.cells[24][12].sym, 65);
    EXPECT_FALSE(screen.cursor_visible);

    // The page was cleared to black before the first frame: right of the
    // map, outside the status panel, nothing of it is left.
    const shot& first = shots[1];
    EXPECT_EQ(first.clock, 1000);
    for (int y : {0, 4, 12, 24}) {
        EXPECT_EQ(first.cells[y][70].sym, 0) << y;
        EXPECT_EQ(first.cells[y][70].attr, 0) << y;
    }
    EXPECT_EQ(first.cells[0][0].sym, 219);
    EXPECT_EQ(first.cells[0][0].attr, 6);
    EXPECT_EQ(player(first), std::make_pair(1, 1));
    EXPECT_EQ(first.cells[1][1].attr, 11);
}

TEST_F(GameOpening, WithoutAnOpeningPageTheOpeningShowsOnes)
{
    EXPECT_EQ(run_program(game({}, 1)), "keys");
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots[0].cells[0][0].sym, '1');
    EXPECT_EQ(shots[0].cells[0][0].attr, 7);
    EXPECT_EQ(shots[0].cells[24][79].sym, '1');
}

TEST_F(GameLoop, ClockInTheStatusPanelOverTheFirstTicks)
{
    EXPECT_EQ(run_program(game({}, 9)), "keys");
    const char* gtime[] = {"", "200", "300", "400", "500", "700", "800", "900", "1000", "1200"};
    ASSERT_EQ(shots.size(), 10u);
    for (int k = 1; k <= 9; k++) {
        EXPECT_EQ(shots[k].ms, 50);
        EXPECT_EQ(shots[k].clock, tick_ms(k));
        EXPECT_EQ(panel(shots[k], 1), "Gold: 0") << k;
        EXPECT_EQ(panel(shots[k], 2), "ctime: 0") << k;
        EXPECT_EQ(panel(shots[k], 3), std::string("gtime: ") + gtime[k]) << k;
    }
    const shot& s = shots[9];
    for (int x = 62; x < 68; x++)
        EXPECT_EQ(s.cells[1][x].attr, 14) << x;    // "Gold: "
    EXPECT_EQ(s.cells[1][68].attr, 7);             // the number
    for (int x = 69; x < 73; x++) {
        EXPECT_EQ(s.cells[1][x].sym, ' ') << x;     // the four blanks
        EXPECT_EQ(s.cells[1][x].attr, 7) << x;
    }
    for (int x = 62; x < 77; x++)
        EXPECT_EQ(s.cells[3][x].attr, 7) << x;  // "gtime: 1200    "
    EXPECT_EQ(vt_sleeps().size(), 10u);
}

TEST_F(GameLoop, TheFirstMoveIsAcceptedInTickTwoNotTickOne)
{
    run_program(game({{1, key_right}}, 6));
    for (int k = 1; k <= 6; k++) {
        EXPECT_EQ(panel(shots[k], 2), "ctime: 0") << k;
        EXPECT_EQ(player(shots[k]), std::make_pair(1, 1)) << k;
    }

    shots.clear();
    run_program(game({{2, key_right}}, 6));
    EXPECT_EQ(panel(shots[1], 2), "ctime: 0");
    EXPECT_EQ(panel(shots[2], 2), "ctime: 700");
    EXPECT_EQ(player(shots[4]), std::make_pair(1, 1));  // no frame since tick 1
    EXPECT_EQ(player(shots[5]), std::make_pair(2, 1));
}

TEST_F(GameLoop, AnArrowKeysPrefixIsReadInATickOfItsOwn)
{
    run_program(game({{1, key_extended}, {2, key_right}, {6, key_extended}, {7, key_down}}, 9));
    EXPECT_EQ(panel(shots[2], 2), "ctime: 700");
    EXPECT_EQ(panel(shots[7], 2), "ctime: 1300");
    EXPECT_EQ(player(shots[9]), std::make_pair(2, 2));
}

TEST_F(GameLoop, AHeldKeyMovesAtMostOnceEveryFiveTicks)
{
    std::vector<std::pair<int, int>> held;
    for (int k = 2; k <= 21; k++)
        held.push_back({k, 77});
    run_program(game(held, 22));
    std::string ctime;
    std::vector<int> moved_in;
    for (int k = 1; k <= 22; k++) {
        std::string now = panel(shots[k], 2);
        if (now != ctime && k > 1)
            moved_in.push_back(k);
        ctime = now;
    }
    EXPECT_EQ(moved_in, (std::vector<int>{2, 7, 12, 17}));
    EXPECT_EQ(panel(shots[17], 2), "ctime: 2500");
    EXPECT_EQ(player(shots[21]), std::make_pair(5, 1));
}

TEST_F(GameLoop, AKeyPressedDuringTheWaitIsDropped)
{
    run_program(game({{2, key_right}, {4, key_right}}, 12));
    for (int k = 2; k <= 12; k++)
        EXPECT_EQ(panel(shots[k], 2), "ctime: 700") << k;
    EXPECT_EQ(player(shots[9]), std::make_pair(2, 1));
}

// One code a tick: five queued moves take five ticks, and the Escape behind
// them is read in the sixth.
TEST_F(GameLoop, QueuedCodesAreTakenOneATick)
{
    std::vector<vt_key> keys{{0, '1'}};
    for (int i = 0; i < 5; i++)
        keys.push_back(vt_key{tick_ms(2), 77});
    keys.push_back(vt_key{tick_ms(2), key_escape});
    EXPECT_EQ(run_program(keys), "keys");
    EXPECT_EQ(ticks_run(), 7);
    EXPECT_EQ(panel(shots[7], 2), "ctime: 700");
}

TEST_F(GameLoop, WallsAndWaterStopThePlayerAndLeaveItReady)
{
    run_program(game({{2, key_up}, {3, key_left}, {4, key_right}}, 6));
    EXPECT_EQ(panel(shots[2], 2), "ctime: 0");
    EXPECT_EQ(panel(shots[3], 2), "ctime: 0");
    EXPECT_EQ(panel(shots[4], 2), "ctime: 900");
    EXPECT_EQ(player(shots[5]), std::make_pair(2, 1));

    // Along row 1 to the river at column 13, then down instead.
    shots.clear();
    std::vector<std::pair<int, int>> walk;
    for (int k = 2; k <= 52; k += 5)
        walk.push_back({k, key_right});
    walk.push_back({57, key_right});
    walk.push_back({58, key_down});
    run_program(game(walk, 61));
    EXPECT_EQ(player(shots[53]), std::make_pair(12, 1));
    EXPECT_EQ(panel(shots[52], 2), "ctime: 6900");
    EXPECT_EQ(panel(shots[57], 2), "ctime: 6900");
    EXPECT_EQ(panel(shots[58], 2), "ctime: 7700");
    EXPECT_EQ(player(shots[61]), std::make_pair(12, 2));
}

TEST_F(GameLoop, GoldShowsInThePanelFromTheNextDrawnTick)
{
    // To the first gold at (3, 3), arriving in tick 18, which draws nothing.
    run_program(game({{2, key_right}, {7, key_right}, {12, key_down}, {18, key_down}}, 22));
    EXPECT_EQ(shots[17].cells[3][3].sym, '$');
    EXPECT_EQ(panel(shots[18], 2), "ctime: 2700");
    for (int k = 18; k <= 20; k++)
        EXPECT_EQ(panel(shots[k], 1), "Gold: 0") << k;
    EXPECT_EQ(panel(shots[21], 1), "Gold: 1");
    EXPECT_EQ(player(shots[21]), std::make_pair(3, 3));

    // Arriving in tick 17, which draws: at once.
    shots.clear();
    run_program(game({{2, key_right}, {7, key_right}, {12, key_down}, {17, key_down}}, 22));
    EXPECT_EQ(panel(shots[16], 1), "Gold: 0");
    EXPECT_EQ(panel(shots[17], 1), "Gold: 1");
    EXPECT_EQ(panel(shots[17], 2), "ctime: 2500");
}

TEST_F(GameLoop, EscapeStillFinishesItsTick)
{
    // Read in tick 5, which draws: the frame, both clock steps, the status
    // lines and the sleep all happen.
    EXPECT_EQ(run_program(game({}, 5)), "keys");
    EXPECT_EQ(vt_sleeps(), (std::vector<int>{1000, 50, 50, 50, 50, 50}));
    EXPECT_EQ(panel(shots[5], 3), "gtime: 700");
    EXPECT_EQ(shots[4].cells[1][13].sym, 177);  // the water's frame of tick 1
    EXPECT_EQ(shots[5].cells[1][13].sym, 178);  // and of tick 5
    EXPECT_EQ(row(4), "    1 - New game");
    EXPECT_EQ(vt_clock(), tick_ms(6));

    shots.clear();
    EXPECT_EQ(run_program(game({}, 1)), "keys");
    EXPECT_EQ(vt_sleeps(), (std::vector<int>{1000, 50}));
    EXPECT_EQ(panel(shots[1], 3), "gtime: 200");
}

// The spawner's first run is in tick 21, before that tick's frame: the gold
// it places at (53, 11) is in that frame already.
TEST_F(GameLoop, TheSpawnerFirstRunsInTick21BeforeItsFrame)
{
    run_program(game({}, 22));
    auto count = [](const shot& s, int glyph) {
        int n = 0;
        for (int y = 0; y < 25; y++)
            for (int x = 0; x < 60; x++)
                n += s.cells[y][x].sym == glyph;
        return n;
    };
    for (int k = 1; k <= 17; k += 4)
        EXPECT_EQ(count(shots[k], '$'), 1) << k;
    EXPECT_EQ(count(shots[21], '$'), 2);
    EXPECT_EQ(shots[21].cells[11][53].sym, '$');
    EXPECT_EQ(shots[21].cells[11][53].attr, 14);
}

// The creature placed in tick 41 at (44, 9) waits 24 ticks: it stands still
// in every frame up to tick 65, which is drawn before its first turn.
TEST_F(GameLoop, ANewCreatureWaitsTwentyFourTicks)
{
    run_program(game({}, 70));
    EXPECT_NE(shots[37].cells[9][44].sym, 244);
    for (int k = 41; k <= 65; k += 4)
        EXPECT_EQ(shots[k].cells[9][44].sym, 244) << k;
    EXPECT_NE(shots[69].cells[9][44].sym, 244);
}

// An idle player is caught in tick 334 by a creature that came beside it.
TEST_F(GameLoop, GameOverScreenSleepsAndCodesTypedMeanwhile)
{
    const int last = 334;
    const long long caught = tick_ms(last);
    // Codes typed during the two pauses wait for the menu.
    std::vector<vt_key> keys{{0, '1'}, {caught + 500, 'x'}, {caught + 3000, key_escape}};
    EXPECT_EQ(run_program(keys), "exit 0");
    EXPECT_EQ(vt_clock(), caught + 4050);
    EXPECT_EQ(vt_keys_left(), 0);

    const std::vector<int>& sleeps = vt_sleeps();
    ASSERT_EQ(sleeps.size(), static_cast<size_t>(last + 3));
    EXPECT_EQ(sleeps[last], 2000);
    EXPECT_EQ(sleeps[last + 1], 2000);
    EXPECT_EQ(sleeps[last + 2], 50);
    EXPECT_EQ(ticks_run(), last);

    // First pause: the last frame, unchanged.
    const shot& before = shots[last - 1];
    const shot& pause1 = shots[last];
    const shot& pause2 = shots[last + 1];
    const shot& end = shots[last + 2];
    EXPECT_EQ(pause1.clock, caught);
    EXPECT_TRUE(std::equal(&before.cells[0][0], &before.cells[0][0] + 2000, &pause1.cells[0][0],
                           [](tsym a, tsym b) { return a.sym == b.sym && a.attr == b.attr; }));
    // Second pause: the whole level and "Game Over" in red at (16, 10).
    std::string text;
    for (int x = 16; x < 25; x++) {
        text += static_cast<char>(pause2.cells[10][x].sym);
        EXPECT_EQ(pause2.cells[10][x].attr, 4) << x;
    }
    EXPECT_EQ(text, "Game Over");
    // Nothing of the level is hidden any more, though the last frame hid
    // the cells in the creatures' shadows.
    auto hidden = [](const shot& s) {
        int n = 0;
        for (int y = 0; y < 25; y++)
            for (int x = 0; x < 60; x++)
                n += s.cells[y][x].sym == 0;
        return n;
    };
    EXPECT_GT(hidden(before), 0);
    EXPECT_EQ(hidden(pause2), 0);
    auto [px, py] = player(pause2);
    int beside = 0;
    for (auto [dx, dy] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
        beside += pause2.cells[py + dy][px + dx].sym == 244;
    EXPECT_GE(beside, 1);
    EXPECT_EQ(panel(pause2, 3), panel(before, 3));
    // Then the clock lines of the last tick.
    EXPECT_EQ(panel(end, 3), "gtime: 41800");
    EXPECT_EQ(row(4), "    1 - New game");
}

// The generator is never reseeded: a second game of the same run plays on
// from where the first left it, so the same idle play ends elsewhere.
TEST_F(GameLoop, ASecondGameContinuesTheGenerator)
{
    vt_on_sleep(nullptr);
    // The tick of each game in which it was lost.
    auto games = [] {
        std::vector<int> ends;
        int ticks = 0;
        bool over = false;
        for (int ms : vt_sleeps()) {
            if (ms == 1000) {
                ticks = 0;
                over = false;
            }
            ticks += ms == 50;
            if (ms == 2000 && !over) {
                ends.push_back(ticks + 1);
                over = true;
            }
        }
        return ends;
    };
    EXPECT_EQ(run_program(keys_at0({'1'})), "keys");
    EXPECT_EQ(games(), std::vector<int>{334});
    EXPECT_EQ(run_program({{0, '1'}, {tick_ms(334) + 100, '1'}}), "keys");
    std::vector<int> ends = games();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], 334);
    EXPECT_NE(ends[1], 334);
    EXPECT_EQ(ends[1], 1314);
}

}  // namespace
