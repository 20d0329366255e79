// Reading ANSI art and terminal text: hand-made files for each escape
// sequence, the wrap at column 80, art taller or wider than a page, SAUCE
// widths, the end of the art at a 26, and files cut off in a sequence.
#include <gtest/gtest.h>

#include <string>

#include "art.h"
#include "formats.h"

namespace {

// Reads s as ANSI art. A failed read is recorded by EXPECT_TRUE and the test goes on with what art
// holds, since ASSERT_TRUE cannot be used in a function that returns a value.
tart ans(const std::string& s)
{
    tart art;
    EXPECT_TRUE(read_art(ans_read, s, art));
    return art;
}

// A SAUCE record for character art of the given width.
std::string sauce_of_width(int width)
{
    tsauce s = sauce_new("", "", "", 1, 1);
    // The reader takes its wrap column from this field; the 26 put ahead of the record ends the
    // art.
    s.tinfo[0] = width;
    std::string out = "\x1a";
    out += sauce_bytes(s);
    return out;
}

// An input and the one cell to look at once it is read: x is the column and y the row, both from
// 0, and what names the case in a failure.
struct tcell_case {
    const char* what;
    std::string input;
    int x, y;
    int glyph;
    int attr;
};

TEST(AnsiRead, ColoursOfEachSelectGraphicParameter)
{
    // The expected attributes are in hex, background digit first, in the console's bit order:
    // terminal red (31) is 4 and terminal blue (44) is 1, so 31 alone gives 0x04 and 44 alone
    // 0x17. Bold adds 8 to the foreground and 5 adds 8 to the background (0x17 becomes 0x97).
    // Reverse swaps the digits after bold has counted: 0x0F becomes 0xF0.
    const tcell_case cases[] = {
        {"no codes: attribute 7", "X", 0, 0, 'X', 0x07},
        {"30-37", "\033[31mX", 0, 0, 'X', 0x04},
        {"1: bright foreground", "\033[1;31mX", 0, 0, 'X', 0x0C},
        {"22: bold off", "\033[1;31m\033[22mX", 0, 0, 'X', 0x04},
        {"40-47", "\033[44mX", 0, 0, 'X', 0x17},
        {"5: bright background (iCE)", "\033[5;44mX", 0, 0, 'X', 0x97},
        {"25: blink off", "\033[5;44m\033[25mX", 0, 0, 'X', 0x17},
        {"7: reverse", "\033[7mX", 0, 0, 'X', 0x70},
        {"7 after bold", "\033[1m\033[7mX", 0, 0, 'X', 0xF0},
        {"27: reverse off", "\033[7;27mX", 0, 0, 'X', 0x07},
        {"39: default foreground", "\033[32;41m\033[39mX", 0, 0, 'X', 0x47},
        {"49: default background", "\033[32;41m\033[49mX", 0, 0, 'X', 0x02},
        {"90-97", "\033[93mX", 0, 0, 'X', 0x0E},
        {"100-107", "\033[103mX", 0, 0, 'X', 0xE7},
        {"38;5 system colour", "\033[38;5;9mX", 0, 0, 'X', 0x0C},
        {"38;5 cube: nearest", "\033[38;5;21mX", 0, 0, 'X', 0x01},
        {"48;5 grey: nearest", "\033[48;5;232mX", 0, 0, 'X', 0x07},
        {"38;2 truecolour: nearest", "\033[38;2;255;255;80mX", 0, 0, 'X', 0x0E},
        {"48;2 truecolour: nearest", "\033[48;2;170;85;0mX", 0, 0, 'X', 0x67},
        {"38;2 then more codes", "\033[38;2;0;170;0;44mX", 0, 0, 'X', 0x12},
        {"0 resets all", "\033[1;33;44;5;7;0mX", 0, 0, 'X', 0x07},
        {"empty list resets", "\033[1;33m\033[mX", 0, 0, 'X', 0x07},
        {"other parameters ignored", "\033[31;4;3;53mX", 0, 0, 'X', 0x04},
        {"colons as separators", "\033[38:5:10mX", 0, 0, 'X', 0x0A},
    };
    for (const tcell_case& c : cases) {
        tart art = ans(c.input);
        EXPECT_EQ(art.page[c.y][c.x].sym, c.glyph) << c.what;
        EXPECT_EQ(art.page[c.y][c.x].attr, c.attr) << c.what;
    }
}

TEST(AnsiRead, CursorMovesErasesAndSkippedSequences)
{
    const std::string row80(80, 'a');
    // Positions in a sequence count from 1 and x, y from 0, so 5;10H leads to x 9, y 4. After 1;3H
    // the cursor is on the C of ABCDEF: K blanks from C on, 1K up to and including C. In the cases
    // of codes below 32, four glyphs fill columns 0 to 3 and the move skips column 4, so 0x7f
    // lands in 5. The literals with a 26 are split because a \x escape would take the hex digits
    // after it too.
    const tcell_case cases[] = {
        {"H", "\033[5;10HX", 9, 4, 'X', 7},
        {"f", "\033[5;10fX", 9, 4, 'X', 7},
        {"H alone: home", "abc\033[HX", 0, 0, 'X', 7},
        {"H with a row only", "\033[3HX", 0, 2, 'X', 7},
        {"B", "\033[3BX", 0, 3, 'X', 7},
        {"C", "\033[10CX", 10, 0, 'X', 7},
        {"C stops at the last column", "\033[200CX", 79, 0, 'X', 7},
        {"D", "ABC\033[2DX", 1, 0, 'X', 7},
        {"D stops at column 0", "\033[9DX", 0, 0, 'X', 7},
        {"A", "\033[5B\033[2AX", 0, 3, 'X', 7},
        {"A stops at row 0", "\033[3AX", 0, 0, 'X', 7},
        {"s and u", "\033[2;3H\033[s\033[10;10H\033[uX", 2, 1, 'X', 7},
        {"2J clears and homes", "\033[44mQQQQ\n\033[0mQQ\033[2JX", 0, 0, 'X', 7},
        {"2J clears", "\033[44mQQQQ\n\033[0mQQ\033[2JX", 1, 1, ' ', 7},
        {"K erases to the end", "ABCDEF\033[1;3H\033[K", 3, 0, ' ', 7},
        {"K keeps what is before", "ABCDEF\033[1;3H\033[KZ", 1, 0, 'B', 7},
        {"1K erases from the start", "ABCDEF\033[1;3H\033[1K", 2, 0, ' ', 7},
        {"1K keeps what is after", "ABCDEF\033[1;3H\033[1K", 3, 0, 'D', 7},
        {"2K erases the row", "ABCDEF\033[1;3H\033[2K", 5, 0, ' ', 7},
        {"erasing takes the background", "ABCDEF\033[1;3H\033[41m\033[K", 4, 0, ' ', 0x47},
        {"a hyperlink is skipped whole", "\033]8;;http://a.b/\007link\033]8;;\033\\!", 4, 0, '!', 7},
        {"a private sequence is skipped", "\033[?25l\033[?7hX", 0, 0, 'X', 7},
        {"a character set choice is skipped", "\033(BX", 0, 0, 'X', 7},
        {"a device string is skipped", "\033P1$r\033\\X", 0, 0, 'X', 7},
        {"unknown final bytes are skipped", "\033[5;3zX", 0, 0, 'X', 7},
        {"codes below 32 are glyphs", "\x01\x07\x08\x09\x1b[C\x7f", 3, 0, 0x09, 7},
        {"... and after a move", "\x01\x07\x08\x09\x1b[C\x7f", 5, 0, 0x7f, 7},
        {"CR LF", "ab\r\ncd", 1, 1, 'd', 7},
        {"LF alone starts at column 0", "ab\ncd", 0, 1, 'c', 7},
        {"CR alone goes back", "ab\rX", 0, 0, 'X', 7},
        {"wrap at column 80", row80 + "b", 0, 1, 'b', 7},
        {"no empty row after column 80: CR LF", row80 + "\r\nb", 0, 1, 'b', 7},
        {"no empty row after column 80: LF", row80 + "\nb", 0, 1, 'b', 7},
        {"an empty row after it is kept", row80 + "\r\n\r\nb", 0, 2, 'b', 7},
        {"a 26 ends the art", "ab\x1a" "cd", 2, 0, ' ', 7},
        {"a 26 ends it in a sequence", "ab\033[3\x1a" "1mcd", 2, 0, ' ', 7},
        {"empty cells", "\033[41m", 5, 5, ' ', 7},
    };
    for (const tcell_case& c : cases) {
        tart art = ans(c.input);
        EXPECT_EQ(art.page[c.y][c.x].sym, c.glyph) << c.what;
        EXPECT_EQ(art.page[c.y][c.x].attr, c.attr) << c.what;
        // A cursor stopped at an edge, or a row filled to exactly 80, must not count as art cut
        // off.
        EXPECT_EQ(art.cut_rows + art.cut_columns, 0) << c.what;
    }
}

TEST(AnsiRead, ArtBeyondThePageIsCutAndCounted)
{
    std::string tall;
    // The last CR LF starts no row that counts: the height is 32, and 32 - 25 rows are cut.
    for (int i = 0; i < 32; i++)
        tall += "row " + std::to_string(i) + "\r\n";
    tart art = ans(tall);
    EXPECT_EQ(art.cut_rows, 7);
    EXPECT_EQ(art.height, 32);
    // The last row kept reads "row 24", with its digits in columns 4 and 5.
    EXPECT_EQ(art.page[24][4], (tsym{'2', 7}));
    EXPECT_EQ(art.page[24][5], (tsym{'4', 7}));

    // Wider art wraps at the width its SAUCE record gives.
    std::string wide;
    // The letter changes every 10 columns and moves on by one each row, so a wrap at the wrong
    // column shows: row 1 starts with B, and its column 79 holds 'A' + 7 + 1, an I.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 100; x++)
            wide += static_cast<char>('A' + (x / 10 + y) % 26);
    art = ans(wide + sauce_of_width(100));
    EXPECT_EQ(art.width, 100);
    EXPECT_EQ(art.cut_columns, 20);
    EXPECT_EQ(art.cut_rows, 0);
    EXPECT_EQ(art.page[1][0].sym, 'B');
    EXPECT_EQ(art.page[1][79].sym, 'I');
    // 300 characters at width 100 fill rows 0 to 2 and leave row 3 blank.
    EXPECT_EQ(art.page[3][0].sym, ' ');

    // Narrower art too; a width of 0 means 80.
    art = ans(std::string(50, 'n') + sauce_of_width(40));
    // 50 characters at width 40 put 40 on row 0 and 10 on row 1, the last in column 9. With 90 at
    // width 80 the last lands in column 9 as well.
    EXPECT_EQ(art.page[0][39].sym, 'n');
    EXPECT_EQ(art.page[0][40].sym, ' ');
    EXPECT_EQ(art.page[1][9].sym, 'n');
    art = ans(std::string(90, 'n') + sauce_of_width(0));
    EXPECT_EQ(art.page[1][9].sym, 'n');

    // Cursor moves below the page draw nothing there.
    art = ans("\033[40;1Hx\033[1;1Hy\033[30B\033[100Az");
    // The x is on row 40, so 40 - 25 rows are cut though most are empty. After y the cursor is in
    // column 1; going up 100 stops at row 0, so z lands beside y.
    EXPECT_EQ(art.cut_rows, 15);
    EXPECT_EQ(art.page[0][1].sym, 'z');
}

TEST(AnsiRead, TheSauceRecordAndItsCommentsAreNotArt)
{
    tsauce s = sauce_new("T", "A", "G", 1, 1);
    s.comments = 2;
    // The comment block is COMNT and then 64 bytes for each comment the record counts, here 2.
    std::string comments = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
    tart art = ans("hi\x1a" + comments + sauce_bytes(s));
    EXPECT_EQ(art.page[0][1].sym, 'i');
    EXPECT_EQ(art.page[0][2].sym, ' ');
    EXPECT_STREQ(art.sauce.title, "T");
    EXPECT_EQ(art.sauce.comments, 2);
    // Without its 26 the record still ends the art.
    art = ans("hi" + sauce_bytes(s));
    // The record still counts 2 comments, but no COMNT block stands before it; the art must end
    // after "hi" all the same.
    EXPECT_EQ(art.page[0][2].sym, ' ');
    EXPECT_TRUE(art.sauce.present);
}

TEST(AnsiRead, FilesCutOffInASequenceKeepWhatCameBefore)
{
    // The cuts fall after the ESC, within a parameter list, within an extended colour, in strings
    // that lack their terminator, and before the letter of a character set choice.
    const char* endings[] = {"\033", "\033[", "\033[31", "\033[31;", "\033[38;5", "\033[38;2;1;2", "\033]8;;http",
                             "\033P", "\033(", "\033[?"};
    for (const char* e : endings) {
        tart art = ans(std::string("\033[32mX") + e);
        EXPECT_EQ(art.page[0][0], (tsym{'X', 2})) << e;
        // The unfinished sequence leaves no glyph behind, and the blank has attribute 7, not the
        // green of the X.
        EXPECT_EQ(art.page[0][1], (tsym{' ', 7})) << e;
    }
}

TEST(TextRead, GlyphsComeBackFromTheirCharacters)
{
    tart art;
    // The byte order mark at the start takes no cell. 93;44 is yellow on blue, 0x1E, until the
    // reset before the tab. U+00A0 and the plain space give different glyphs, 255 and 32.
    ASSERT_TRUE(read_art(txt_read, "\xEF\xBB\xBF\033[93;44m\u2588\u2591\u00A0 \u263A\033[0m\tA\u4E2D\xFF", art));
    EXPECT_EQ(art.page[0][0], (tsym{219, 0x1E}));
    EXPECT_EQ(art.page[0][1], (tsym{176, 0x1E}));
    EXPECT_EQ(art.page[0][2], (tsym{255, 0x1E}));
    EXPECT_EQ(art.page[0][3], (tsym{32, 0x1E}));
    EXPECT_EQ(art.page[0][4], (tsym{1, 0x1E}));
    EXPECT_EQ(art.page[0][8], (tsym{'A', 7}));  // a tab goes to column 8
    EXPECT_EQ(art.page[0][9], (tsym{'?', 7}));  // no such glyph
    EXPECT_EQ(art.page[0][10], (tsym{'?', 7}));  // not UTF-8
    // The character without a glyph and the malformed byte share one warning, which counts both.
    ASSERT_EQ(art.warnings.size(), 1u);
    EXPECT_EQ(art.warnings[0], "2 characters have no code page 437 glyph; they became '?'");
}

}  // namespace
