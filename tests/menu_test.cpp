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
    EXPECT_EQ(run_program(keys_at0({key_escape})), "exit 0");
    expect_menu();
    EXPECT_EQ(vt_keys_left(), 0);
}

TEST(Menu, WaitsForAKey)
{
    EXPECT_EQ(run_program({}), "keys");
    expect_menu();
}

TEST(Menu, OtherKeysShowTheMenuAgain)
{
    const int keys[] = {'E', '2', key_enter, key_function, key_extended};
    for (int key : keys) {
        EXPECT_EQ(run_program(keys_at0({key})), "keys") << key;
        expect_menu();
    }
}

// Each code of an arrow is taken by a wait of its own, with the menu drawn
// again after each: a wait that finds the code not yet there waits for it.
TEST(Menu, ArrowIsTwoCodesEachReadByItsOwnWait)
{
    EXPECT_EQ(run_program({{0, key_extended}, {100, key_up}, {200, key_escape}}), "exit 0");
    EXPECT_EQ(vt_clock(), 200);
    expect_menu();
    EXPECT_EQ(run_program({{0, key_extended}, {100, key_up}}), "keys");
    EXPECT_EQ(vt_clock(), 100);
    expect_menu();
}

TEST(Menu, GameAndEditorReturnToTheMenu)
{
    EXPECT_EQ(run_program(keys_at0({'1', key_escape, 'e', key_escape, key_escape})).substr(0, 4), "exit");
}

}  // namespace
