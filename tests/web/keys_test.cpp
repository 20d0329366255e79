// The web backend's key table: the codes of keydown events, and that they are
// the terminal backend's codes for the same keys (as xterm sends them).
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

// The codes the terminal backend decodes from bytes a terminal sends.
std::vector<int> term(const char* bytes)
{
    term_decoder d;
    std::vector<int> codes;
    int out[term_codes_max];
    for (const char* p = bytes; *p; p++) {
        int n = term_decode_byte(d, static_cast<unsigned char>(*p), out);
        codes.insert(codes.end(), out, out + n);
    }
    int n = term_decode_pause(d, out);
    codes.insert(codes.end(), out, out + n);
    return codes;
}

TEST(WebKeys, SpecialKeysGiveTheTerminalsCodes)
{
    const struct {
        const char* bytes;
        const char* name;
    } same[] = {
        {"\033OA", "ArrowUp"}, {"\033OB", "ArrowDown"}, {"\033OD", "ArrowLeft"}, {"\033OC", "ArrowRight"},
        {"\033OH", "Home"},    {"\033OF", "End"},       {"\033[5~", "PageUp"},   {"\033[6~", "PageDown"},
        {"\033[2~", "Insert"}, {"\033[3~", "Delete"},   {"\033OP", "F1"},        {"\033[15~", "F5"},
        {"\033[21~", "F10"},   {"\033[23~", "F11"},     {"\033[24~", "F12"},     {"\x7f", "Backspace"},
        {"\r", "Enter"},
    };
    for (const auto& k : same) {
        EXPECT_FALSE(web(k.name).empty()) << k.name;
        EXPECT_EQ(web(k.name), term(k.bytes)) << k.name;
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
    for (const auto& c : cases) {
        EXPECT_EQ(web(c.key), std::vector<int>{c.glyph}) << c.key;
        EXPECT_EQ(web(c.key), term(c.key)) << c.key;
    }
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
    // Characters whose glyphs have control codes give nothing either, as
    // typed into a terminal: the arrow symbol would be Escape.
    const char* control_glyphs[] = {
        "\xE2\x86\x90",  // ←, glyph 27
        "\xE2\x98\xBA",  // ☺, glyph 1
        "\xE2\x8C\x82",  // ⌂, glyph 127
    };
    for (const char* key : control_glyphs) {
        EXPECT_TRUE(web(key).empty()) << key;
        EXPECT_EQ(web(key), term(key)) << key;
    }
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
    EXPECT_TRUE(term("\033[Z").empty());
    EXPECT_TRUE(web("ArrowUp", web_shift).empty());
    EXPECT_TRUE(web("F1", web_shift).empty());
    EXPECT_EQ(web("Enter", web_shift), std::vector<int>{13});
    EXPECT_EQ(web("Backspace", web_shift), std::vector<int>{8});
    EXPECT_EQ(web("Escape", web_shift), std::vector<int>{27});
}

}  // namespace
