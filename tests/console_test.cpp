// The console primitives and the page output, on the virtual screen buffer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "cp437.h"
#include "dump.h"
#include "vscreen.h"

namespace {

// Drives the console calls and the whole-page writers against the in-memory screen, then reads the
// result back through glyph_at, attr_at, row and the screen's own fields. The cursor is one index,
// y * screenw + x, which the two helpers split again. SetUp restarts the screen before each test,
// so no test sees another's cells, cursor or colour.
struct ConsoleTest : ::testing::Test {
    void SetUp() override { vt_start({}); }
    int cursor_x() const { return screen.cursor % screenw; }
    int cursor_y() const { return screen.cursor / screenw; }
};

TEST_F(ConsoleTest, PositionsAcceptedAndRefused)
{
    // The limits differ by axis: x may be 80, one past the last column, while y stops at 24.
    struct { int x, y; bool ok; } cases[] = {
        {0, 0, true}, {79, 24, true}, {80, 0, true}, {0, 25, false},
        {-1, 0, false}, {81, 0, false}, {0, -1, false},
    };
    for (auto c : cases) {
        // A known start for each case: a refused move must leave the cursor at 6 * 80 + 5 = 485.
        con_goto(5, 6);
        EXPECT_EQ(gotoXY(c.x, c.y), c.ok) << c.x << "," << c.y;
        if (!c.ok) {
            EXPECT_EQ(screen.cursor, 6 * 80 + 5) << c.x << "," << c.y;
        }
    }
}

TEST_F(ConsoleTest, ColoursAcceptedAndRefused)
{
    struct { int color; int result; int attr_after; } cases[] = {
        {255, 1, 255}, {0, 1, 0}, {256, 0, 9}, {-1, 0, 9},
    };
    for (auto c : cases) {
        // 9 is neither the default 7 nor a colour in the table, so a refused colour shows as 9
        // left in place.
        con_attr(9);
        EXPECT_EQ(set_color(c.color), c.result) << c.color;
        EXPECT_EQ(screen.attr, c.attr_after) << c.color;
    }
    con_attr(9);
    EXPECT_EQ(set_default_color(), 1);
    EXPECT_EQ(screen.attr, 7);
}

TEST_F(ConsoleTest, PutXYWritesAndRestoresDefault)
{
    // Colour -1 asks for the default, 7.
    EXPECT_EQ(PutXY(3, 4, 'x', -1), 1);
    EXPECT_EQ(glyph_at(3, 4), 'x');
    EXPECT_EQ(attr_at(3, 4), 7);
    EXPECT_EQ(screen.attr, 7);

    // A refused position writes at the cursor, still in the colour asked for.
    con_goto(10, 2);
    PutXY(3, 30, 'y', 14);
    EXPECT_EQ(glyph_at(10, 2), 'y');
    EXPECT_EQ(attr_at(10, 2), 14);
    EXPECT_EQ(screen.attr, 7);
}

TEST_F(ConsoleTest, PutsXYWritesTextUnchangedAndWraps)
{
    // Two characters fill row 0, so the other four land at columns 0 to 3 of row 1. Escape and
    // line feed take a cell each like any glyph and do not move the cursor specially.
    PutsXY(78, 0, "ab\x1b\ncd", 30);
    EXPECT_EQ(glyph_at(78, 0), 'a');
    EXPECT_EQ(glyph_at(79, 0), 'b');
    EXPECT_EQ(glyph_at(0, 1), 27);
    EXPECT_EQ(glyph_at(1, 1), '\n');
    EXPECT_EQ(glyph_at(3, 1), 'd');
    EXPECT_EQ(attr_at(3, 1), 30);
    EXPECT_EQ(screen.attr, 7);
}

TEST_F(ConsoleTest, TextPastTheLastCellIsDroppedWithoutScrolling)
{
    // x and y take the last two cells and z has none. Wrapping to the top would put z at (0, 0),
    // scrolling would put it at (0, 24).
    PutsXY(78, 24, "xyz", 7);
    EXPECT_EQ(glyph_at(79, 24), 'y');
    EXPECT_EQ(glyph_at(0, 0), ' ');
    EXPECT_EQ(glyph_at(0, 24), ' ');
}

TEST_F(ConsoleTest, PutSymColourRules)
{
    PutSym(tsym{65, -1}, 0, 0);
    EXPECT_EQ(attr_at(0, 0), 7);
    con_attr(7);
    PutSym(tsym{66, 300}, 1, 0);  // refused colour: the current one, 7
    EXPECT_EQ(glyph_at(1, 0), 66);
    EXPECT_EQ(attr_at(1, 0), 7);
    PutSym(tsym{200, 0x1e}, 2, 0);
    EXPECT_EQ(glyph_at(2, 0), 200);
    EXPECT_EQ(attr_at(2, 0), 0x1e);
}

TEST_F(ConsoleTest, SetCursor)
{
    SetCursor(1, false);
    EXPECT_FALSE(screen.cursor_visible);
    EXPECT_TRUE(SetCursor(1, true));
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_EQ(screen.cursor_size, 1);
}

TEST_F(ConsoleTest, PageOut2FillsScreenAndLeavesCursorAndAttribute)
{
    static tpage page;
    for (auto& r : page)
        for (auto& c : r)
            c = tsym{65, 30};
    // Pages are indexed row first, so this is the cell at x 4, y 3. PageOut2 stores its -1 as it
    // is, where PutSym and PageOut turn -1 into colour 7.
    page[3][4] = tsym{200, -1};
    con_goto(7, 8);
    con_attr(12);
    EXPECT_TRUE(PageOut2(page));
    EXPECT_EQ(glyph_at(0, 0), 65);
    EXPECT_EQ(attr_at(79, 24), 30);
    EXPECT_EQ(glyph_at(4, 3), 200);     // not sign-extended
    EXPECT_EQ(attr_at(4, 3), 0xFFFF);   // the low 16 bits of -1
    EXPECT_EQ(screen.cursor, 8 * 80 + 7);
    EXPECT_EQ(screen.attr, 12);
}

TEST_F(ConsoleTest, PageOutGoesCellByCell)
{
    static tpage page;
    for (auto& r : page)
        for (auto& c : r)
            c = tsym{66, 14};
    page[0][0] = tsym{67, -1};
    EXPECT_EQ(PageOut(page), 1);
    EXPECT_EQ(attr_at(0, 0), 7);
    EXPECT_EQ(attr_at(1, 0), 14);
    EXPECT_EQ(glyph_at(79, 24), 66);
    EXPECT_EQ(screen.attr, 7);
}

TEST_F(ConsoleTest, BufferOutRegionReadsAnEightyWideBuffer)
{
    static tsym buffer[80 * 25];
    // Each cell tells where it came from: the letter gives its column, the attribute its row. Read
    // with a width of 60, cell (1, 5) would come from index 301 and show 'j' in attribute 3
    // instead of 'b' in 5.
    for (int i = 0; i < 80 * 25; i++)
        buffer[i] = tsym{static_cast<uint8_t>('a' + i % 80 % 26), static_cast<uint16_t>(i / 80)};
    // Starts just right of the region, whose right and bottom edges, 59 and 24, are themselves
    // written.
    PutsXY(60, 5, "keep", 7);
    EXPECT_TRUE(BufferOut(buffer, con_rect{0, 0, 59, 24}));
    EXPECT_EQ(glyph_at(1, 5), 'b');  // index 5 * 80 + 1, not 5 * 60 + 1
    EXPECT_EQ(attr_at(1, 5), 5);
    EXPECT_EQ(glyph_at(59, 24), 'a' + 59 % 26);
    EXPECT_EQ(row(5).substr(60), "keep");
}

TEST_F(ConsoleTest, BlockWriteIsClippedToTheScreen)
{
    static tsym buffer[80 * 25];
    for (auto& c : buffer)
        c = tsym{'#', 9};
    // Only columns 70 to 79 of rows 20 to 24 exist on the screen; the rest of the rectangle is
    // dropped.
    con_block(buffer, con_rect{70, 20, 100, 40});
    EXPECT_EQ(glyph_at(79, 24), '#');
    EXPECT_EQ(glyph_at(69, 24), ' ');
    EXPECT_EQ(glyph_at(79, 19), ' ');
}

TEST_F(ConsoleTest, ClearBlanksTheScreenAndHomesTheCursor)
{
    PutsXY(10, 10, "text", 30);
    con_clear();
    EXPECT_EQ(row(10), "");
    EXPECT_EQ(attr_at(10, 10), 7);
    EXPECT_EQ(screen.cursor, 0);
}

// Whatever writes the screen leaves the bytes between a cell's fields zero
// (cell.h), also from a page whose cells hold something else there, so that
// rows of the screen compare as bytes.
TEST_F(ConsoleTest, EveryWriteKeepsTheCellsPaddingZero)
{
    static tpage page;
    // Dirties the padding too. The fields are then set one at a time, since assigning a whole tsym
    // could overwrite the padding.
    std::memset(&page, 0xA5, sizeof page);
    for (auto& r : page)
        for (auto& c : r) {
            c.sym = 'p';
            c.attr = -2;
        }
    auto padding_zero = [] {
        for (const auto& r : screen.cells)
            for (const tsym& c : r) {
                unsigned char bytes[sizeof c];
                std::memcpy(bytes, &c, sizeof c);
                // Walks the gap between the end of sym and the start of attr.
                for (size_t i = sizeof c.sym; i < offsetof(tsym, attr); i++)
                    if (bytes[i] != 0)
                        return false;
            }
        return true;
    };
    // The fresh screen must pass first, or a later failure could not be laid on the call it names.
    EXPECT_TRUE(padding_zero());
    PageOut2(page);
    EXPECT_TRUE(padding_zero()) << "PageOut2";
    EXPECT_EQ(attr_at(3, 3), 0xFFFE);
    PageOut(page);
    EXPECT_TRUE(padding_zero()) << "PageOut";
    // Twelve characters from column 70 of the last row: ten fit, two run off the end.
    PutsXY(70, 24, "past the end", 12);
    EXPECT_TRUE(padding_zero()) << "PutsXY";
    con_clear();
    EXPECT_TRUE(padding_zero()) << "con_clear";
}

// The dump of dweller-replay and the golden screens: every glyph byte as its
// UTF-8 form and every attribute, all 16 bits of it, as four hex digits.
TEST_F(ConsoleTest, DumpShowsEveryGlyphAndAttribute)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            const int i = y * screenw + x;
            // The 2000 cells go through all 256 glyphs several times. The attribute climbs by 33
            // and wraps at 16 bits: the last, 1999 * 33 + 7 = 65974, becomes 438.
            screen.cells[y][x] = tsym{static_cast<uint8_t>(i % 256), static_cast<uint16_t>(i * 33 + 7)};
        }
    std::string text;
    std::string attrs;
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++) {
            char u[4];
            // The call fills u and returns the length, so u needs no terminator. The cast keeps
            // glyphs above 127 from going negative.
            text.append(u, cp437_utf8(static_cast<unsigned char>(screen.cells[y][x].sym), u));
            char hex[8];
            // Padded to four digits, so 7 gives 0007 and columns stay aligned.
            std::snprintf(hex, sizeof hex, "%04x", screen.cells[y][x].attr);
            attrs += hex;
        }
        text += '\n';
        attrs += '\n';
    }
    EXPECT_EQ(screen_text(), text);
    EXPECT_EQ(screen_attrs(), attrs);
    // Text already in the string must survive, as both calls append.
    std::string both = "head\n";
    screen_append_text(both);
    screen_append_attrs(both);
    EXPECT_EQ(both, "head\n" + text + attrs);
}

}  // namespace
