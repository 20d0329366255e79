// The web backend's key table: the codes of keydown events, and that they are
// the terminal backend's codes for the same keys.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_keys.h"
#include "web_keys.h"

namespace {

std::vector<int> web(const char* key, int mods = 0)
{
    int out[2] = {-1, -1};
    int n = web_key_codes(key, mods, out);
    return std::vector<int>(out, out + n);
}

std::vector<int> term(int curses_key)
{
    int out[2] = {-1, -1};
    int n = term_key_codes(curses_key, out);
    return std::vector<int>(out, out + n);
}

TEST(WebKeys, SpecialKeysGiveTheTerminalsCodes)
{
    const struct {
        int curses_key;
        const char* name;
    } same[] = {
        {KEY_UP, "ArrowUp"},     {KEY_DOWN, "ArrowDown"}, {KEY_LEFT, "ArrowLeft"}, {KEY_RIGHT, "ArrowRight"},
        {KEY_HOME, "Home"},      {KEY_END, "End"},        {KEY_PPAGE, "PageUp"},   {KEY_NPAGE, "PageDown"},
        {KEY_IC, "Insert"},      {KEY_DC, "Delete"},      {KEY_F(1), "F1"},        {KEY_F(5), "F5"},
        {KEY_F(10), "F10"},      {KEY_F(11), "F11"},      {KEY_F(12), "F12"},      {KEY_BACKSPACE, "Backspace"},
        {KEY_ENTER, "Enter"},
    };
    for (const auto& k : same) {
        EXPECT_FALSE(web(k.name).empty()) << k.name;
        EXPECT_EQ(web(k.name), term(k.curses_key)) << k.name;
    }
    EXPECT_EQ(web("ArrowUp"), (std::vector<int>{224, 72}));
    EXPECT_EQ(web("ArrowDown"), (std::vector<int>{224, 80}));
    EXPECT_EQ(web("ArrowLeft"), (std::vector<int>{224, 75}));
    EXPECT_EQ(web("ArrowRight"), (std::vector<int>{224, 77}));
    EXPECT_EQ(web("F1"), (std::vector<int>{0, 59}));
    // Keys a terminal sends as plain bytes.
    EXPECT_EQ(web("Escape"), std::vector<int>{27});
    EXPECT_EQ(web("Enter"), std::vector<int>{13});
    EXPECT_EQ(web("Backspace"), std::vector<int>{8});
    EXPECT_EQ(web("Tab"), std::vector<int>{9});
}

TEST(WebKeys, PrintableCharactersAreTheirGlyphs)
{
    const struct {
        const char* key;
        int glyph;
    } cases[] = {
        {"1", 49}, {"e", 101}, {"H", 72}, {" ", 32}, {"~", 126},
        {"\xC3\xA9", 130},      // é
        {"\xE2\x96\x91", 176},  // ░
        {"\xC2\xA0", 255},      // no-break space
    };
    for (const auto& c : cases)
        EXPECT_EQ(web(c.key), std::vector<int>{c.glyph}) << c.key;
}

TEST(WebKeys, EverythingElseGivesNothing)
{
    const char* none[] = {
        "", "Shift", "Control", "Dead", "Unidentified", "CapsLock", "ab",
        "\xE2\x82\xAC",      // € has no glyph
        "\xF0\x9F\x98\x80",  // an emoji
        "\xC3",              // a cut-off character
        "\x01", "\x7F",
    };
    for (const char* key : none)
        EXPECT_TRUE(web(key).empty()) << key;
}

TEST(WebKeys, ModifiersAsATerminalTellsThemApart)
{
    // Ctrl, Alt and Meta combinations stay the browser's.
    EXPECT_TRUE(web("r", web_ctrl).empty());
    EXPECT_TRUE(web("x", web_alt).empty());
    EXPECT_TRUE(web("ArrowUp", web_meta).empty());
    // Shift makes another character, or a key the terminal backend has no
    // code for (Shift-Tab, Shift with an arrow); Enter, Backspace and Escape
    // stay themselves.
    EXPECT_EQ(web("A", web_shift), std::vector<int>{65});
    EXPECT_TRUE(web("Tab", web_shift).empty());
    EXPECT_TRUE(term(KEY_BTAB).empty());
    EXPECT_TRUE(web("ArrowUp", web_shift).empty());
    EXPECT_TRUE(web("F1", web_shift).empty());
    EXPECT_EQ(web("Enter", web_shift), std::vector<int>{13});
    EXPECT_EQ(web("Backspace", web_shift), std::vector<int>{8});
    EXPECT_EQ(web("Escape", web_shift), std::vector<int>{27});
}

}  // namespace
