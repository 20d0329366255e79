// Reading XBin and BIN: hand-made files with every kind of run, palette and
// font blocks, sizes other than a page's, and files cut off anywhere.
#include <gtest/gtest.h>

#include <string>

#include "art.h"
#include "formats.h"

namespace {

// Feeds the art readers files built as strings and checks the page or the error that comes out.
// header makes the 11 bytes that open an XBin file, and the tests append palette, font and cells.
// read_art runs one reader and fills a tart with the page, what was cut away, and warnings or an
// error. Cells the file does not supply must be spaces with attribute 7.
std::string header(int width, int height, int flags, int font_height = 16)
{
    std::string h = "XBIN\x1a";
    // Sizes go low byte first: 80 becomes 50 00. Appending single characters keeps the zero bytes.
    h += static_cast<char>(width & 0xFF), h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xFF), h += static_cast<char>(height >> 8);
    h += static_cast<char>(font_height), h += static_cast<char>(flags);
    return h;
}

TEST(XBinRead, EveryKindOfRunIsDecoded)
{
    std::string runs;
    // A run's head has its kind in the top two bits and the count less one in the low six: 0x42 is
    // kind 1 with 3 cells. The runs add up to 2 + 3 + 2 + 4 = 11, the width. The literals are
    // split because a hex escape takes in every hex digit that follows it.
    runs += "\x01" "Aa" "Bb";           // plain: 2 cells
    runs += "\x42" "C" "\x1e\x1f\x20";  // one glyph, 3 attributes
    runs += "\x81" "\x4f" "DE";         // one attribute, 2 glyphs
    runs += "\xc3" "F\x07";             // both, 4 cells
    tart art;
    ASSERT_TRUE(read_art(xbin_read, header(11, 1, 4) + runs, art)) << art.error;
    const tsym want[] = {{'A', 'a'}, {'B', 'b'}, {'C', 0x1E}, {'C', 0x1F}, {'C', 0x20}, {'D', 0x4F},
                         {'E', 0x4F}, {'F', 7},   {'F', 7},   {'F', 7},   {'F', 7}};
    for (int x = 0; x < 11; x++)
        EXPECT_EQ(art.page[0][x], want[x]) << x;
    EXPECT_EQ(art.page[0][11], (tsym{32, 7}));
    EXPECT_EQ(art.page[1][0], (tsym{32, 7}));
    EXPECT_EQ(art.width, 11);
    EXPECT_TRUE(art.warnings.empty());

    // Runs may go on across the end of a row.
    ASSERT_TRUE(read_art(xbin_read, header(3, 2, 4) + "\xc5" "Z\x02", art));
    // 0xC5 stands for 6 equal cells, so the sixth ends row 1. The read before had filled column 3
    // of row 0 in this same art; it must be blank again.
    EXPECT_EQ(art.page[1][2], (tsym{'Z', 2}));
    EXPECT_EQ(art.page[0][3], (tsym{32, 7}));
}

TEST(XBinRead, PaletteAndFontAreSkippedWithAWarning)
{
    // The palette is 16 colours of 3 bytes, the font 256 glyphs of 8 bytes, the height in the
    // header. Skipping 16 per glyph would run past the cells.
    std::string palette(48, '\x3f'), font(256 * 8, '\x55');
    tart art;
    ASSERT_TRUE(read_art(xbin_read, header(2, 1, 1 | 2, 8) + palette + font + "Qq" "Rr", art)) << art.error;
    EXPECT_EQ(art.page[0][0], (tsym{'Q', 'q'}));
    EXPECT_EQ(art.page[0][1], (tsym{'R', 'r'}));
    ASSERT_EQ(art.warnings.size(), 2u);
    EXPECT_NE(art.warnings[0].find("palette"), std::string::npos);
    EXPECT_NE(art.warnings[1].find("font"), std::string::npos);
}

TEST(XBinRead, OtherSizesAreCutOrPaddedToAPage)
{
    std::string cells;
    for (int i = 0; i < 100 * 30; i++)
        cells += static_cast<char>('a' + i % 26), cells += static_cast<char>(i % 256);
    tart art;
    ASSERT_TRUE(read_art(xbin_read, header(100, 30, 0) + cells, art));
    EXPECT_EQ(art.cut_columns, 20);
    EXPECT_EQ(art.cut_rows, 5);
    // Row 1 starts at the file's cell 100, not 80, as the columns beyond the page are skipped. 100
    // % 26 is 22, a 'w'.
    EXPECT_EQ(art.page[1][0], (tsym{static_cast<uint8_t>('a' + 100 % 26), 100}));
    EXPECT_EQ(art.page[24][79].sym, 'a' + (24 * 100 + 79) % 26);
    EXPECT_TRUE(art.warnings.empty());
    // A huge picture is read as far as the page goes, no further.
    ASSERT_TRUE(read_art(xbin_read, header(65535, 65535, 4) + "\xff" "x\x01", art));
    // 0xFF is the longest run, 63 + 1 = 64 cells, and the data ends with it. The header claims
    // 65535 * 65535 cells, more than a 32-bit int can count.
    EXPECT_EQ(art.page[0][63], (tsym{'x', 1}));
    EXPECT_EQ(art.page[0][64], (tsym{32, 7}));
    EXPECT_EQ(art.cut_rows, 65535 - 25);
}

TEST(XBinRead, BrokenFilesEndInAPageOrAReason)
{
    // Damage before the cells fails the read; from there on the whole cells are kept and a warning
    // counts them: "AaBbC" has 2 and a lone glyph. A null says means that nothing may be reported.
    struct tcase {
        const char* what;
        std::string input;
        bool ok;
        const char* says;  // in the error or the first warning
    } cases[] = {
        {"no header", "XBI", false, "not an XBin"},
        {"another file", "hello world", false, "not an XBin"},
        {"cut in the header", std::string("XBIN\x1a\x50\x00", 7), false, "ends inside its header"},
        {"512 characters", header(80, 25, 16), false, "512"},
        {"cut in the palette", header(80, 25, 1) + std::string(20, 0), false, "palette"},
        {"cut in the font", header(80, 25, 2) + std::string(4000, 0), false, "font"},
        {"cut in the cells", header(80, 25, 0) + "AaBbC", true, "ends after 2 of its 2000 cells"},
        {"cut in a run", header(80, 25, 4) + "\x05" "AaBbC", true, "ends after 2 of its 2000 cells"},
        {"cut after a run's head", header(80, 25, 4) + "\xc5", true, "ends after 0 of"},
        {"no cells at all", header(80, 25, 4), true, "ends after 0 of"},
        {"an empty picture", header(0, 0, 0), true, nullptr},
    };
    for (const tcase& c : cases) {
        tart art;
        bool ok = read_art(xbin_read, c.input, art);
        EXPECT_EQ(ok, c.ok) << c.what;
        std::string said = ok ? (art.warnings.empty() ? "" : art.warnings[0]) : art.error;
        if (c.says)
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        else
            EXPECT_EQ(said, "") << c.what;
    }
}

TEST(BinRead, RowsOf160BytesAndWhatIsMissing)
{
    std::string cells;
    for (int i = 0; i < 2000; i++)
        cells += static_cast<char>(i % 256), cells += static_cast<char>(255 - i % 256);
    tart art;
    ASSERT_TRUE(read_art(bin_read, cells, art));
    EXPECT_EQ(art.page[1][0], (tsym{80, 255 - 80}));
    EXPECT_TRUE(art.warnings.empty());
    // Taller: cut; shorter or odd: blank, and said.
    ASSERT_TRUE(read_art(bin_read, cells + cells, art));
    EXPECT_EQ(art.cut_rows, 25);
    ASSERT_TRUE(read_art(bin_read, cells.substr(0, 321), art));
    // 321 bytes are 160 whole cells, two full rows, and half a cell.
    EXPECT_EQ(art.page[1][79], (tsym{159, 255 - 159}));
    EXPECT_EQ(art.page[2][0], (tsym{32, 7}));
    EXPECT_EQ(art.warnings.size(), 2u);
    // A SAUCE record of BinaryText gives the width (in pairs of characters).
    tsauce s = sauce_new("", "", "", 5, 20);
    // These 160 bytes fill one row of 80 cells but two of 40, so a glyph in row 1 shows the
    // record's width in use.
    ASSERT_TRUE(read_art(bin_read, std::string(2 * 40 * 2, 'w') + "\x1a" + sauce_bytes(s), art));
    EXPECT_EQ(art.width, 40);
    EXPECT_EQ(art.page[1][39].sym, 'w');
    EXPECT_EQ(art.page[1][40].sym, ' ');
}

// Whatever the bytes, every reader ends in a page or a reason, within the
// page's memory (the sanitizers watch): random files, and every cut of
// files that are valid.
TEST(Readers, AnyBytesEndInAPageOrAReason)
{
    tpage page;
    varied_page(page);
    tans_report report;
    int wide;
    std::string valid[] = {
        ans_write(page, sauce_new("t", "a", "g", 1, 1), report),
        xbin_write(page, true, &wide),
        xbin_write(page, false, &wide),
        txt_write(page, true),
        header(80, 25, 1 | 2 | 4, 16) + std::string(48 + 4096, 'p') + "\xc0" "ab",
    };
    const treader readers[] = {ans_read, xbin_read, bin_read, txt_read};
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    std::vector<std::string> inputs;
    // The step grows with the length: all cuts up to 16 bytes are tried, then 18, 20 and on, ever
    // further apart.
    for (const std::string& v : valid)
        for (size_t n = 0; n < v.size(); n += 1 + n / 16)
            inputs.push_back(v.substr(0, n));
    for (int i = 0; i < 300; i++) {
        std::string s = i % 3 ? std::string(valid[static_cast<size_t>(i) % 5]) : std::string();
        for (int k = 0; k < 1 + i; k++) {
            // next() is at most 255, so the quotient stays below the size and the position inside
            // the string.
            size_t at = s.empty() ? 0 : next() * s.size() / 256;
            s.insert(s.begin() + static_cast<long>(at), static_cast<char>(next()));
        }
        inputs.push_back(s);
        // Random bytes seldom start with the XBin mark. Stamping it on lets xbin_read get past
        // that check to the sizes and flags behind it.
        if (s.size() > 11)
            s[0] = 'X', s[1] = 'B', s[2] = 'I', s[3] = 'N', s[4] = 26;
        inputs.push_back(s);
    }
    for (const std::string& in : inputs)
        for (treader r : readers) {
            tart art;
            if (!read_art(r, in, art)) {
                EXPECT_FALSE(art.error.empty());
            }
            for (const auto& row : art.page)
                for (const tsym& c : row)
                    ASSERT_TRUE(c.attr >= 0 && c.attr <= 255);
        }
}

}  // namespace
