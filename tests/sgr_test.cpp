// Cells as UTF-8 text with SGR colours: the exact codes of colour changes,
// and a small terminal model that shows the output, to check that every
// glyph and attribute comes out as the screen has it and that the changes
// form turns one screen into the other.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "colors.h"
#include "cp437.h"
#include "sgr.h"
#include "sgr_cursor.h"

namespace {

using tcells = tsym[screenh][screenw];

// A terminal as far as the output may use one: glyphs with a pending wrap
// after the last column, CR, LF (as a terminal driver passes it on, with a
// CR), backspace, SGR 0 and the 16 colours, and cursor moves, absolute and
// relative (relative ones only within the screen and never with a wrap
// pending, where terminals differ). Anything else is a fault of the output.
// raw: a line feed goes straight down, as a cast's player takes it.
struct tmodel {
    char32_t glyph[screenh][screenw] = {};
    int fg[screenh][screenw] = {};  // console colours, -1 for the default
    int bg[screenh][screenw] = {};
    int x = 0, y = 0, cur_fg = -1, cur_bg = -1;
    bool pending = false;
    bool raw = false;
    std::string faults;

    void fault(const std::string& why)
    {
        if (faults.empty())
            faults = why;
    }

    void sgr(int p)
    {
        if (p == 0)
            cur_fg = cur_bg = -1;
        else if (p >= 30 && p <= 37)
            cur_fg = color_terminal(p - 30);
        else if (p >= 90 && p <= 97)
            cur_fg = color_terminal(p - 90 + 8);
        else if (p >= 40 && p <= 47)
            cur_bg = color_terminal(p - 40);
        else if (p >= 100 && p <= 107)
            cur_bg = color_terminal(p - 100 + 8);
        else
            fault("SGR " + std::to_string(p));
    }

    void put(char32_t u)
    {
        if (pending) {
            x = 0, y++, pending = false;
        }
        if (y >= screenh)
            return fault("text below the last row");
        glyph[y][x] = u;
        fg[y][x] = cur_fg;
        bg[y][x] = cur_bg;
        if (x == screenw - 1)
            pending = true;
        else
            x++;
    }

    void feed(const std::string& s)
    {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 27) {
                if (i + 1 >= s.size() || s[i + 1] != '[')
                    return fault("ESC without [");
                size_t j = i + 2;
                int params[4] = {0, 0, 0, 0}, n = 0;
                while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
                    if (s[j] == ';')
                        n++;
                    else if (n < 4)
                        params[n] = params[n] * 10 + (s[j] - '0');
                    j++;
                }
                if (j >= s.size())
                    return fault("sequence cut off");
                int count = params[0] ? params[0] : 1;
                if (s[j] == 'm')
                    for (int k = 0; k <= n && k < 4; k++)
                        sgr(params[k]);
                else if (s[j] == 'H' && n == 1)
                    y = params[0] - 1, x = params[1] - 1, pending = false;
                else if (pending && (s[j] == 'B' || s[j] == 'C' || s[j] == 'D'))
                    return fault("relative move with a wrap pending");
                else if (pending && s[j] == 'A')
                    return fault("relative move with a wrap pending");
                else if (s[j] == 'A' && n == 0 && y - count >= 0)
                    y -= count;
                else if (pending && s[j] == 'A')
                    return fault("relative move with a wrap pending");
                else if (s[j] == 'A' && n == 0 && y - count >= 0)
                    y -= count;
                else if (s[j] == 'B' && n == 0 && y + count < screenh)
                    y += count;
                else if (s[j] == 'C' && n == 0 && x + count < screenw)
                    x += count;
                else if (s[j] == 'D' && n == 0 && x - count >= 0)
                    x -= count;
                else
                    return fault(std::string("sequence ending in ") + s[j]);
                i = j + 1;
            } else if (c == '\n') {
                if (!raw)
                    x = 0;
                y++, pending = false;
                i++;
            } else if (c == '\t') {
                // Only to the stops every 8 columns short of the last column.
                if (pending || x >= 72)
                    return fault("tab with a wrap pending or past the last stop");
                x = (x / 8 + 1) * 8;
                i++;
            } else if (c == '\r') {
                x = 0, pending = false;
                i++;
            } else if (c == '\b') {
                if (pending || x == 0)
                    return fault("backspace at the line's start or with a wrap pending");
                x--;
                i++;
            } else if (c < 32 || c == 127) {
                return fault("control byte " + std::to_string(c));
            } else if (c < 0x80) {
                put(c);
                i++;
            } else {
                int len = c >= 0xE0 ? 3 : 2;
                char32_t u = c & (len == 3 ? 0x0F : 0x1F);
                for (int k = 1; k < len; k++)
                    u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
                put(u);
                i += static_cast<size_t>(len);
            }
        }
    }

    // "" when the model shows cells exactly (colours explicit everywhere).
    std::string differs(const tcells& cells, bool utf8 = true) const
    {
        if (!faults.empty())
            return faults;
        for (int r = 0; r < screenh; r++)
            for (int c = 0; c < screenw; c++) {
                unsigned char g = static_cast<unsigned char>(cells[r][c].sym);
                char32_t want = utf8 ? cp437_unicode[g] : static_cast<unsigned char>(cp437_ascii[g]);
                int a = cells[r][c].attr & 0xFF;
                if (glyph[r][c] != want || fg[r][c] != (a & 0xF) || bg[r][c] != (a >> 4))
                    return "cell " + std::to_string(c) + "," + std::to_string(r);
            }
        return "";
    }
};

void fill(tcells& cells, tsym c)
{
    for (auto& row : cells)
        for (auto& cell : row)
            cell = c;
}

// Every glyph and every attribute, neighbours differing in one colour or
// both, and attributes with bits above the low 8.
void varied(tcells& cells)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            int i = y * screenw + x;
            cells[y][x] = tsym{static_cast<uint8_t>(i % 256),
                                   static_cast<uint16_t>(((i / 3) * 37 % 256) | (i % 5 == 0 ? 0x100 : 0))};
        }
}

TEST(SgrPage, WritesOnlyTheColourThatChanged)
{
    tcells cells;
    fill(cells, tsym{' ', 7});
    cells[0][0] = {'A', 0x1F};  // white on blue
    cells[0][1] = {'B', 0x1F};
    cells[0][2] = {'C', 0x14};  // red on blue: the foreground changes
    cells[0][3] = {'D', 0x44};  // red on red: the background changes
    cells[0][4] = {219, 0x6E};  // yellow on brown: both
    std::string out = sgr_page(cells, sgr_mode{true, true});
    std::string row0 = "\033[97;44mAB\033[31mC\033[41mD\033[93;43m\u2588\033[37;40m" + std::string(75, ' ') + "\033[0m\n";
    ASSERT_EQ(out.substr(0, row0.size()), row0);
    std::string row1 = "\033[37;40m" + std::string(80, ' ') + "\033[0m\n";
    EXPECT_EQ(out.substr(row0.size(), row1.size()), row1);
}

TEST(SgrPage, EveryGlyphAndAttributeShowsAsTheScreenHasIt)
{
    tcells cells;
    varied(cells);
    for (bool utf8 : {true, false}) {
        std::string out = sgr_page(cells, sgr_mode{true, utf8});
        tmodel m;
        m.feed(out);
        EXPECT_EQ(m.differs(cells, utf8), "") << (utf8 ? "UTF-8" : "ASCII");
    }
}

TEST(SgrPage, WithoutColourOnlyGlyphsAndLineBreaks)
{
    tcells cells;
    varied(cells);
    std::string ascii = sgr_page(cells, sgr_mode{false, false});
    ASSERT_EQ(ascii.size(), static_cast<size_t>(screenh * (screenw + 1)));
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++)
            ASSERT_EQ(ascii[static_cast<size_t>(y * (screenw + 1) + x)], cp437_ascii[cells[y][x].sym]);
        ASSERT_EQ(ascii[static_cast<size_t>(y * (screenw + 1) + screenw)], '\n');
    }
    std::string utf8 = sgr_page(cells, sgr_mode{false, true});
    EXPECT_EQ(utf8.find('\033'), std::string::npos);
    tmodel m;
    m.feed(utf8);
    for (int x = 0; x < screenw; x++)
        EXPECT_EQ(m.glyph[3][x], cp437_unicode[cells[3][x].sym]);
}

// Without UTF-8 the shades and blocks that art draws side by side (a
// title's letters and their shadow, the three shades of water) still look
// apart from each other, and from the characters drawn with them.
TEST(SgrPage, WithoutUTF8ShadesAndBlocksStayApart)
{
    const unsigned char apart[] = {176, 177, 178, 219, 220, 221, 222, 223, 249, ' '};
    tcells cells;
    fill(cells, tsym{' ', 7});
    for (size_t i = 0; i < sizeof apart; i++)
        cells[0][i] = tsym{apart[i], 7};
    std::string row = sgr_page(cells, sgr_mode{false, false}).substr(0, sizeof apart);
    std::set<char> seen(row.begin(), row.end());
    EXPECT_EQ(seen.size(), sizeof apart) << row;
}

// A terminal, and its model, showing blank light grey cells a; b starts as
// a copy of them, for a test to change.
sgr_state blank_terminal(tcells& a, tcells& b, bool cast, tmodel& m)
{
    fill(a, tsym{' ', 7});
    std::copy(&a[0][0], &a[0][0] + screenw * screenh, &b[0][0]);
    sgr_mode mode{true, true};
    mode.cast = cast;
    sgr_state s = sgr_start(mode);
    std::string out;
    sgr_changes(out, s, nullptr, a);
    m.raw = cast;
    m.feed(out);
    return s;
}

TEST(SgrChanges, WritesOnlyChangedCellsAfterACursorMove)
{
    tcells a, b;
    fill(a, tsym{' ', 7});
    sgr_state s = sgr_start(sgr_mode{true, true});
    std::string out;
    sgr_changes(out, s, nullptr, a);
    tmodel m;
    m.feed(out);
    ASSERT_EQ(m.differs(a), "");

    struct step {
        int x, y;
        tsym cell;
        const char* expect;
    } steps[] = {
        {40, 12, {'x', 7}, "\033[13;41Hx"},
        {41, 12, {'y', 0x47}, "\033[41my"},           // the cursor is there already
        {79, 24, {'z', 0x47}, "\033[25;80Hz"},
        {0, 24, {13, 0x47}, "\033[25;1H\u266A"},      // after the last column: a move
        {0, 0, {0, 0x0C}, "\033[1;1H\033[91;40m "},
    };
    for (const step& st : steps) {
        std::copy(&a[0][0], &a[0][0] + screenw * screenh, &b[0][0]);
        b[st.y][st.x] = st.cell;
        out.clear();
        sgr_changes(out, s, a, b);
        EXPECT_EQ(out, st.expect);
        m.feed(out);
        EXPECT_EQ(m.differs(b), "");
        std::copy(&b[0][0], &b[0][0] + screenw * screenh, &a[0][0]);
    }
    out.clear();
    sgr_changes(out, s, a, a);
    EXPECT_EQ(out, "");
    // Attribute bits above the low 8 change nothing that shows.
    b[5][5].attr = static_cast<uint16_t>(b[5][5].attr | 0x300);
    sgr_changes(out, s, a, b);
    EXPECT_EQ(out, "");
}

// From where the last change left the cursor, the cheapest way on: a
// relative move, writing the unchanged cells of a short gap again, or an
// absolute move; in the JSON form escapes weigh six bytes.
TEST(SgrChanges, TakesTheCheapestWayToTheNextChange)
{
    struct step {
        bool cast;
        int x, y, attr;  // the second change; the first is 'a' at (10, 5) in 7, sent first
        const char* expect;
    } steps[] = {
        {false, 12, 5, 7, " b"},                   // a gap of one cell: written again
        {false, 30, 5, 7, "\033[19Cb"},            // forward
        {false, 8, 5, 0x0E, "\b\b\b\033[93mb"},     // back a little
        {false, 2, 5, 0x0E, "\033[9D\033[93mb"},    // back further
        {false, 11, 6, 7, "\033[Bb"},              // down, the same column
        {false, 0, 7, 7, "\r\n\nb"},              // to the start of a row below
        {false, 11, 2, 0x0E, "\033[3;12H\033[93mb"}, // up: absolute
        {true, 14, 5, 7, "   b"},                  // escapes weigh more in a cast
        {true, 16, 5, 7, "\tb"},                  // a tab weighs two bytes
        {true, 22, 5, 7, "\t\t\b\bb"},
        {true, 40, 5, 7, "\t\t\t\tb"},
        {true, 50, 5, 7, "\033[39Cb"},
        {true, 11, 7, 7, "\n\nb"},               // line feeds go straight down
        {true, 27, 6, 7, "\n\t\t   b"},          // to a tab stop, then the blanks again
        {true, 11, 2, 0x0E, "\033[3A\033[93mb"},  // up, relative
    };
    for (const step& st : steps) {
        tcells a, b;
        tmodel m;
        sgr_state s = blank_terminal(a, b, st.cast, m);
        b[5][10] = tsym{'a', 7};
        b[st.y][st.x] = tsym{'b', static_cast<uint16_t>(st.attr)};
        std::string out;
        sgr_changes(out, s, a, b);
        EXPECT_EQ(out, std::string("\033[6;11Ha") + st.expect) << st.x << "," << st.y;
        m.feed(out);
        EXPECT_EQ(m.differs(b), "") << st.x << "," << st.y;
    }
}

// Cells go out one colour at a time, the terminal's current colour first.
TEST(SgrChanges, SendsOneColourAtATime)
{
    tcells a, b;
    tmodel m;
    sgr_state s = blank_terminal(a, b, false, m);
    for (int x = 0; x < 6; x++)
        b[3][x * 10] = tsym{'o', static_cast<uint16_t>(x % 2 ? 0x0E : 0x07)};
    std::string out;
    sgr_changes(out, s, a, b);
    EXPECT_EQ(out, "\033[4;1Ho\033[19Co\033[19Co\033[31D\033[93mo\033[19Co\033[19Co");
    m.feed(out);
    EXPECT_EQ(m.differs(b), "");
}

// In a cast, two edges that run down across the same rows go out in
// reading order, a row at a time: on from each row's first edge to its
// second, then to the next row's first edge by the cheapest way, which may
// be a tab stop and the blanks after it written again.
TEST(SgrChanges, CrossesBetweenEdgesRowByRowInACast)
{
    tcells a, b;
    tmodel m;
    sgr_state s = blank_terminal(a, b, true, m);
    for (int y = 2; y < 8; y++) {
        b[y][10 + y] = tsym{'a', 7};
        b[y][50 + y] = tsym{'b', 7};
    }
    std::string out;
    sgr_changes(out, s, a, b);
    EXPECT_EQ(out, "\033[3;13Ha\033[39Cb"
                   "\r\n\t     a\033[39Cb"  // 11 bytes in JSON, against 12 for "\n\033[40D"
                   "\033[5;15Ha\033[39Cb"     // 12 either way: the move comes first
                   "\r\n\t\t\ba\033[39Cb"
                   "\r\n\t\ta\033[39Cb"
                   "\r\n\t\t a\033[39Cb");
    m.feed(out);
    EXPECT_EQ(m.differs(b), "");
}

// Every way sgr_best_path finds costs what the bytes sgr_path_bytes writes for
// it weigh, leads to the cell asked for, and is never dearer than the
// absolute move: to every cell, from columns around the tab stops and the
// edges of rows at the top, middle and bottom, and with the cursor unknown,
// in both forms.
TEST(SgrCursor, EveryWayCostsWhatItsBytesWeighAndLeadsWhereAsked)
{
    for (bool cast : {false, true}) {
        sgr_mode mode{true, true};
        mode.cast = cast;
        tmodel t;
        t.raw = cast;
        for (int from_y : {0, 1, 12, 23, 24})
            for (int from_x : {-1, 0, 1, 3, 7, 8, 9, 15, 16, 40, 63, 64, 71, 72, 73, 78, 79})
                for (int y = 0; y < screenh; y++)
                    for (int x = 0; x < screenw; x++) {
                        sgr_state s = sgr_start(mode);
                        std::string start;
                        if (from_x >= 0)
                            sgr_goto(start, s, from_x, from_y);
                        sgr_path p = sgr_best_path(s, x, y);
                        char written[sgr_move_room];
                        std::string bytes(written, static_cast<size_t>(sgr_path_bytes(written, s, p, x, y)));
                        ASSERT_EQ(sgr_cost(s, bytes), p.cost) << cast << " " << from_x << "," << from_y << " to " << x << "," << y;
                        sgr_state fresh = sgr_start(mode);
                        std::string absolute;
                        sgr_goto(absolute, fresh, x, y);
                        ASSERT_LE(p.cost, sgr_cost(s, absolute));
                        ASSERT_TRUE(s.x == x && s.y == y);
                        t.x = t.y = 0;
                        t.pending = false;
                        t.feed(start + bytes);
                        ASSERT_TRUE(t.faults.empty() && t.x == x && t.y == y)
                            << t.faults << " " << cast << " " << from_x << "," << from_y << " to " << x << "," << y;
                    }
    }
}

TEST(SgrChanges, TurnsAnyScreenIntoAnother)
{
    tcells a, b;
    varied(a);
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            b[y][x] = a[y][x];
            if ((x * 7 + y * 13) % 5 < 2 || x == screenw - 1)
                b[y][x] = tsym{static_cast<uint8_t>((x + y) % 256), static_cast<uint16_t>((x * y) % 256)};
        }
    for (bool cast : {false, true}) {
        sgr_mode mode{true, true};
        mode.cast = cast;
        sgr_state s = sgr_start(mode);
        std::string out;
        sgr_changes(out, s, nullptr, a);
        sgr_changes(out, s, a, b);
        tmodel m;
        m.raw = cast;
        m.feed(out);
        EXPECT_EQ(m.differs(b), "") << cast;
    }
}

// What a run of cells is weighed at is what the bytes written for it weigh:
// every glyph and colour, from a terminal in its default colours or in one
// of the cells' own, in every form; and once past a limit, at least that.
TEST(SgrCursor, CellsCostWhatTheirBytesWeigh)
{
    tcells cells;
    varied(cells);
    for (int form = 0; form < 8; form++) {
        sgr_mode mode{(form & 1) != 0, (form & 2) != 0};
        mode.cast = (form & 4) != 0;
        for (int y = 0; y < screenh; y++)
            for (int attr : {-1, 7, cells[y][3].attr & 0xFF}) {
                sgr_state s = sgr_start(mode);
                s.attr = attr;
                s.x = 0;
                s.y = y;
                for (int n : {1, 2, 5, screenw}) {
                    sgr_state t = s;
                    std::string bytes;
                    sgr_put_cells(bytes, t, cells[y], n);
                    int cost = sgr_cost(s, bytes);
                    ASSERT_EQ(sgr_cells_cost(s, cells[y], n), cost) << form << " " << y << " " << n;
                    EXPECT_EQ(sgr_cells_cost(s, cells[y], n, cost + 1), cost);
                    EXPECT_GE(sgr_cells_cost(s, cells[y], n, cost / 2), cost / 2);
                }
            }
    }
}

}  // namespace
