// Frames of a level on the virtual screen: animation, colours, what covers
// what, the rectangle written, and the field of view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dump.h"
#include "game.h"
#include "vscreen.h"
#include "world.h"

namespace {

struct DrawTest : ::testing::Test {
    std::unique_ptr<tgame> game = std::make_unique<tgame>();
    tgame& g = *game;

    void SetUp() override { start(); }
    void start()
    {
        vt_start({});
        game_set(g);
    }

    void move_char(int i, int x, int y) { world_move_char(g, i, x, y); }
    void add_gold(int x, int y)
    {
        titem& it = g.items[g.item_count];
        it = g.items[0];
        it.x = x;
        it.y = y;
        g.item_at[0][x][y] = g.item_count++;
    }
    void add_wall(int x, int y) { world_add_wall(g, x, y); }
    void draw(int anim = 0, bool fov = false) { ASSERT_TRUE(game_draw(g, anim, 0, fov)); }
};

// A thing without a background of its own takes its tile's.
TEST_F(DrawTest, ColourMerge)
{
    struct tcase {
        const char* what;
        int who;  // character index, or -1 for a new gold
        int x, y;
        int look_attr;  // 0: the template's
        int want;
    };
    const tcase cases[] = {
        {"player on ground", 0, 2, 2, 0, 11},
        {"player on a bridge", 0, 13, 7, 0, 107},
        {"creature on a bridge", 1, 38, 20, 0, 98},
        {"gold on water", -1, 13, 3, 0, 14},
        {"gold on a bridge", -1, 25, 11, 0, 110},
        {"creature with a background, on a bridge", 1, 38, 20, 30, 30},
        {"creature with a background, on ground", 1, 40, 20, 30, 30},
    };
    for (const tcase& c : cases) {
        start();
        if (c.who < 0) {
            add_gold(c.x, c.y);
        } else {
            move_char(c.who, c.x, c.y);
            if (c.look_attr)
                g.chars[c.who].look.attr = c.look_attr;
        }
        draw();
        EXPECT_EQ(attr_at(c.x, c.y), c.want) << c.what;
    }
}

// Water has three frames, ground one, and a wall given two of its own goes
// by its own count from the same step.
TEST_F(DrawTest, AnimationFrames)
{
    g.objects[0].nframes = 2;
    g.objects[0].frames[1] = tsym{178, 7};
    const int water[] = {176, 177, 178, 176, 177, 178, 176, 177};
    for (int anim = 0; anim < 8; anim++) {
        draw(anim);
        EXPECT_EQ(glyph_at(13, 3), water[anim]) << "anim " << anim;
        EXPECT_EQ(attr_at(13, 3), 11);
        EXPECT_EQ(glyph_at(2, 2), 249) << "anim " << anim;
        EXPECT_EQ(attr_at(0, 0), anim % 2 ? 7 : 6) << "anim " << anim;
        EXPECT_EQ(glyph_at(1, 0), 219) << "anim " << anim;
    }
}

TEST_F(DrawTest, CharacterCoversGoldUntilItLeaves)
{
    move_char(0, 3, 3);
    draw();
    EXPECT_EQ(glyph_at(3, 3), 64);
    EXPECT_EQ(attr_at(3, 3), 11);
    move_char(0, 4, 3);
    draw();
    EXPECT_EQ(glyph_at(3, 3), 36);
    EXPECT_EQ(attr_at(3, 3), 14);
    EXPECT_EQ(glyph_at(4, 3), 64);
}

// Items go over objects, characters over both, whatever the list order.
TEST_F(DrawTest, PassOrder)
{
    add_gold(10, 0);  // on the top wall
    draw();
    EXPECT_EQ(glyph_at(10, 0), 36);
    move_char(1, 10, 0);
    draw();
    EXPECT_EQ(glyph_at(10, 0), 244);
    EXPECT_EQ(attr_at(10, 0), 2);
}

TEST_F(DrawTest, LevelOutOfRangeDrawsNothing)
{
    draw();
    const std::string text = screen_text();
    const std::string attrs = screen_attrs();
    for (int level : {-1, 10}) {
        EXPECT_FALSE(game_draw(g, 0, level, false)) << level;
        EXPECT_FALSE(game_draw(g, 0, level, true)) << level;
        EXPECT_EQ(screen_text(), text);
        EXPECT_EQ(screen_attrs(), attrs);
    }
}

TEST_F(DrawTest, OnlyTheMapsRectangleIsWritten)
{
    for (int y = 0; y < 25; y++)
        for (int x = 60; x < 80; x++)
            screen.cells[y][x] = tsym{'#', 0x1F};
    draw(0, true);
    for (int y = 0; y < 25; y++)
        for (int x = 60; x < 80; x++) {
            EXPECT_EQ(glyph_at(x, y), '#') << x << ", " << y;
            EXPECT_EQ(attr_at(x, y), 0x1F) << x << ", " << y;
        }
    EXPECT_EQ(glyph_at(59, 0), 219);
}

TEST_F(DrawTest, WholeLevelWithoutFieldOfView)
{
    draw();
    std::string walls;
    for (int x = 0; x < 60; x++)
        walls += "\u2588";
    EXPECT_EQ(row(0), walls);
    EXPECT_EQ(row(24), walls);
    EXPECT_EQ(glyph_at(1, 1), 64);
    EXPECT_EQ(glyph_at(3, 3), 36);
    EXPECT_EQ(glyph_at(55, 22), 244);
    EXPECT_EQ(glyph_at(13, 7), 61);
    EXPECT_EQ(glyph_at(25, 11), 186);
}

// Hidden cells go out as glyph 0 in attribute 0, with nothing drawn on them,
// and wipe what an earlier frame showed there.
TEST_F(DrawTest, FieldOfViewBlanksHiddenCells)
{
    move_char(0, 5, 5);
    add_wall(6, 6);
    add_gold(7, 7);
    draw(0, false);
    EXPECT_EQ(glyph_at(7, 7), 36);
    draw(0, true);
    EXPECT_EQ(glyph_at(6, 6), 219);
    EXPECT_EQ(glyph_at(7, 7), 0);
    EXPECT_EQ(attr_at(7, 7), 0);
    EXPECT_EQ(glyph_at(5, 5), 64);
    EXPECT_EQ(glyph_at(8, 5), 249);
}

// The creature and the two border cells it hides, from the start.
TEST_F(DrawTest, FieldOfViewHidesTheWallsBehindTheCreature)
{
    draw(0, true);
    EXPECT_EQ(glyph_at(55, 22), 244);
    for (int x : {58, 59}) {
        EXPECT_EQ(glyph_at(x, 24), 0) << x;
        EXPECT_EQ(attr_at(x, 24), 0) << x;
    }
    EXPECT_EQ(glyph_at(57, 24), 219);
    draw(0, false);
    EXPECT_EQ(glyph_at(58, 24), 219);
    EXPECT_EQ(attr_at(58, 24), 6);
}

}  // namespace
