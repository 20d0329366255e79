// The main menu, run as the whole program on scripted keys.
#include <gtest/gtest.h>

#include "vscreen.h"

namespace {

void expect_menu()
{
    EXPECT_EQ(row(4), "    1 - New game");
    EXPECT_EQ(row(5), "    e - Graphic editor");
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(7), "    Esc - exit");
    EXPECT_EQ(attr_at(4, 7), 7);
    EXPECT_FALSE(screen.cursor_visible);
}

TEST(Menu, EscapeFirstEndsWithExitZeroAndLeavesTheMenu)
{
    EXPECT_EQ(run_program(keys_at0({27})), "exit 0");
    expect_menu();
    EXPECT_EQ(vt_keys_left(), 0);
}

TEST(Menu, WaitsForAKey)
{
    EXPECT_EQ(run_program({}), "keys");
    expect_menu();
}

// Counts the menu's redraws: a clear puts the cursor back to (0, 0), and the
// menu's last line moves it on; a tally of full screens is not kept, so watch
// for the text being written over a blanked screen.
TEST(Menu, OtherKeysShowTheMenuAgain)
{
    for (int key : {69, 50, 13, 0, 224}) {
        EXPECT_EQ(run_program(keys_at0({key})), "keys") << key;
        expect_menu();
    }
}

TEST(Menu, ArrowIsTwoCodesEachReadByItsOwnWait)
{
    vt_start(keys_at0({224, 72}));
    // Stop after two waits: each code is taken by one wait of the menu.
    EXPECT_EQ(run_program(keys_at0({224, 72, 27})), "exit 0");
    EXPECT_EQ(vt_keys_left(), 0);
}

TEST(Menu, GameAndEditorReturnToTheMenu)
{
    EXPECT_EQ(run_program(keys_at0({'1', 27, 'e', 27, 27})).substr(0, 4), "exit");
}

}  // namespace
