// A page's other formats: every format that is read and written gives the
// same page back, what a format cannot hold is blanked or cut and counted,
// and the bytes of the written files are what viewers expect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "art.h"
#include "formats.h"

namespace {

// The glyphs that ANSI art cannot hold as bytes.
bool ansi_holds(int g)
{
    return g != 7 && g != 8 && g != 9 && g != 10 && g != 13 && g != 26 && g != 27;
}

struct tround {
    const char* name;
    std::string (*write)(const tpage&);
    treader read;
    bool (*keeps)(int glyph);  // glyphs the format brings back
};

std::string write_ans(const tpage& p)
{
    tans_report r;
    return ans_write(p, sauce_new("", "", "", 1, 1), r);
}
std::string write_xb(const tpage& p)
{
    int wide;
    return xbin_write(p, false, &wide);
}
std::string write_xb_rle(const tpage& p)
{
    int wide;
    return xbin_write(p, true, &wide);
}
std::string write_bin(const tpage& p)
{
    int wide;
    return bin_write(p, &wide);
}
std::string write_txt(const tpage& p)
{
    return txt_write(p, true);
}
bool any(int)
{
    return true;
}
bool not_zero(int g)
{
    return g != 0;  // glyph 0 shows as a blank and comes back as 32
}

const tround rounds[] = {
    {"ans", write_ans, ans_read, ansi_holds}, {"xb", write_xb, xbin_read, any},
    {"xb --compress", write_xb_rle, xbin_read, any}, {"bin", write_bin, bin_read, any},
    {"txt", write_txt, txt_read, not_zero},
};

// Pages that stress each format: every glyph and attribute; long runs of one
// glyph, one attribute and both (the compressed XBin's three kinds of run);
// bright backgrounds only; one attribute everywhere; the letters of a SAUCE
// record where a reader looks for one, in BIN, XBin and compressed XBin
// alike (the last row: a run of 16 cells, then 64 cells that repeat nothing,
// one plain run).
void test_pages(std::vector<tpage*>& pages)
{
    static tpage varied, runs, bright, flat, sauce_letters;
    varied_page(varied);
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            runs[y][x] = tsym{static_cast<uint8_t>(x < 30 ? 219 : x < 60 ? 32 + x % 7 : 176 + y % 3),
                              x < 30 ? 0x1E : x < 60 ? 0x07 : x % 2 ? 0x4F : 0x0F};
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            bright[y][x] = tsym{static_cast<uint8_t>('A' + x % 26), 0x80 + (x + y) % 128};
    fill_page(flat, tsym{249, 0x02});
    fill_page(sauce_letters, tsym{176, 0x07});
    for (int x = 16; x < screenw; x++)
        sauce_letters[24][x] = tsym{static_cast<uint8_t>('a' + x % 26), 0x10 + x % 16};
    sauce_letters[24][16] = tsym{'S', 'A'};
    sauce_letters[24][17] = tsym{'U', 'C'};
    sauce_letters[24][18] = tsym{'E', '0'};
    sauce_letters[24][19] = tsym{'0', 0x10};
    pages = {&varied, &runs, &bright, &flat, &sauce_letters};
}

TEST(PageFormats, RoundTripsGiveTheSamePage)
{
    std::vector<tpage*> pages;
    test_pages(pages);
    for (const tround& r : rounds)
        for (size_t i = 0; i < pages.size(); i++) {
            tpage expect;
            for (int y = 0; y < screenh; y++)
                for (int x = 0; x < screenw; x++) {
                    tsym c = (*pages[i])[y][x];
                    expect[y][x] = r.keeps(c.sym) ? c : tsym{32, c.attr};
                }
            tart art;
            ASSERT_TRUE(read_art(r.read, r.write(*pages[i]), art)) << r.name << ": " << art.error;
            EXPECT_EQ(page_diff(art.page, expect), "") << r.name << ", page " << i;
            EXPECT_EQ(art.cut_rows + art.cut_columns, 0) << r.name << ", page " << i;
            EXPECT_TRUE(art.warnings.empty()) << r.name << ", page " << i << ": " << art.warnings[0];
        }
}

TEST(PageFormats, AnsiArtBlanksTheGlyphsViewersActOnAndCountsThem)
{
    tpage page;
    fill_page(page, tsym{'x', 7});
    const int codes[] = {7, 8, 9, 10, 13, 26, 27};
    for (int i = 0; i < 7; i++)
        page[3][i] = tsym{static_cast<uint8_t>(codes[i]), 0x1F};
    page[3][7] = tsym{1, 0x1F};  // a code below 32 that art keeps
    tans_report report;
    std::string ans = ans_write(page, sauce_new("", "", "", 1, 1), report);
    EXPECT_EQ(report.blanked, 7);
    tart art;
    ASSERT_TRUE(read_art(ans_read, ans, art));
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(art.page[3][i].sym, ' ') << codes[i];
    EXPECT_EQ(art.page[3][0].attr, 0x1F);
    EXPECT_EQ(art.page[3][7].sym, 1);
    EXPECT_EQ(art.page[3][8].sym, 'x');
}

TEST(PageFormats, AttributesOutsideAByteAreWrittenAsTheirLowBitsAndCounted)
{
    tpage page;
    fill_page(page, tsym{'a', 7});
    page[0][0].attr = 0x11E;
    page[0][1].attr = -1;
    tans_report report;
    tart art;
    ASSERT_TRUE(read_art(ans_read, ans_write(page, sauce_new("", "", "", 1, 1), report), art));
    EXPECT_EQ(report.wide_attrs, 2);
    EXPECT_EQ(art.page[0][0].attr, 0x1E);
    EXPECT_EQ(art.page[0][1].attr, 0xFF);
    int wide = 0;
    ASSERT_TRUE(read_art(xbin_read, xbin_write(page, true, &wide), art));
    EXPECT_EQ(wide, 2);
    EXPECT_EQ(art.page[0][1].attr, 0xFF);
    ASSERT_TRUE(read_art(bin_read, bin_write(page, &wide), art));
    EXPECT_EQ(wide, 2);
    EXPECT_EQ(art.page[0][0].attr, 0x1E);
}

TEST(PageFormats, AnsiArtEndsInASauceRecordViewersUnderstand)
{
    tpage page;
    fill_page(page, tsym{' ', 0x07});
    page[0][0] = tsym{'A', 0xCF};  // a bright background: the iCE flag
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14
    tans_report report;
    std::string ans = ans_write(page, sauce_new("Opening", "Someone", "Dwellers", 1, 1), report);
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_GT(ans.size(), 129u);
    std::string rec = ans.substr(ans.size() - 128);
    EXPECT_EQ(ans[ans.size() - 129], '\x1a');
    EXPECT_EQ(rec.substr(0, 7), "SAUCE00");
    EXPECT_EQ(rec.substr(7, 35), "Opening" + std::string(28, ' '));
    EXPECT_EQ(rec.substr(42, 20), "Someone" + std::string(13, ' '));
    EXPECT_EQ(rec.substr(62, 20), "Dwellers" + std::string(12, ' '));
    EXPECT_EQ(rec.substr(82, 8), "20231114");
    uint32_t size = static_cast<unsigned char>(rec[90]) | static_cast<unsigned char>(rec[91]) << 8 |
                    static_cast<unsigned char>(rec[92]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(rec[93])) << 24;
    EXPECT_EQ(size, ans.size() - 129);
    EXPECT_EQ(rec[94], 1);  // character data
    EXPECT_EQ(rec[95], 1);  // ANSI
    EXPECT_EQ(rec.substr(96, 4), std::string("\x50\x00\x19\x00", 4));  // 80, 25
    EXPECT_EQ(rec[105] & 1, 1);
    EXPECT_EQ(rec.substr(106, 22), "IBM VGA" + std::string(15, '\0'));
    // The art itself: 80 full cells a row and no line break, bright
    // colours through bold and blink.
    std::string art = ans.substr(0, ans.size() - 129);
    EXPECT_EQ(art.find('\n'), std::string::npos);
    EXPECT_EQ(art.substr(0, 14), "\033[0m\033[1;5;41mA");
    EXPECT_EQ(art.substr(14, 5), "\033[0m ");  // bold and blink off: a reset
    tart back;
    ASSERT_TRUE(read_art(ans_read, ans, back));
    EXPECT_TRUE(back.sauce.present);
    EXPECT_STREQ(back.sauce.title, "Opening");
    EXPECT_STREQ(back.sauce.group, "Dwellers");
    EXPECT_STREQ(back.sauce.date, "20231114");
    EXPECT_EQ(back.sauce.flags & sauce_ice, sauce_ice);
}

TEST(PageFormats, CompressedXBinIsSmallerAndSaysSoInItsHeader)
{
    tpage page;
    fill_page(page, tsym{' ', 7});
    int wide;
    std::string plain = xbin_write(page, false, &wide), packed = xbin_write(page, true, &wide);
    EXPECT_EQ(plain.size(), 11u + 4000u);
    EXPECT_EQ(plain.substr(0, 11), std::string("XBIN\x1a\x50\x00\x19\x00\x10\x00", 11));
    EXPECT_EQ(packed[10], 4);
    // A blank row is two runs of both glyph and attribute: 64 and 16 cells.
    EXPECT_EQ(packed.size(), 11u + 25u * 6u);
    EXPECT_EQ(packed.substr(11, 6), std::string("\xff \x07\xcf \x07", 6));
    EXPECT_EQ(bin_write(page, &wide).size(), 4000u);
}

TEST(PageFormats, HtmlIsOneStandalonePageWithARunPerAttribute)
{
    tpage page;
    fill_page(page, tsym{' ', 7});
    page[0][0] = tsym{'<', 0x1E};
    page[0][1] = tsym{219, 0x1E};
    page[0][2] = tsym{'&', 0x4F};
    std::string html = html_write(page, "a<b>.scr");
    EXPECT_NE(html.find("<title>a&lt;b&gt;.scr</title>"), std::string::npos);
    EXPECT_NE(html.find("<pre><span class=\"f14 b1\">&lt;\u2588</span><span class=\"f15 b4\">&amp;</span>"
                        "<span class=\"f7 b0\">"),
              std::string::npos);
    EXPECT_NE(html.find(".b6 { background: #AA5500; }"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
}

// A title from a file name is well-formed UTF-8 whatever the name's bytes:
// each byte that is not part of a character is U+FFFD, and no control code
// stays.
TEST(PageFormats, HtmlTitleIsUtf8WhateverTheName)
{
    tpage page;
    fill_page(page, tsym{' ', 7});
    const struct {
        std::string name, title;
    } cases[] = {
        {"p\xe1gina.scr", "p\xef\xbf\xbdgina.scr"},
        {"p\xc3\xa1gina.scr", "p\xc3\xa1gina.scr"},
        {"cut\xe2\x82", "cut\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"esc\x1b[31m\x07\x7f\xc2\x9b.scr", "esc[31m.scr"},
        {"tab\there", "tab\there"},
    };
    for (const auto& c : cases) {
        std::string html = html_write(page, c.name);
        EXPECT_NE(html.find("<title>" + c.title + "</title>"), std::string::npos) << c.name;
    }
}

}  // namespace
