// Console fonts for pictures: PSF 1 and 2, with and without a Unicode table,
// gzip-compressed or not, broken ones refused; the glyphs of one font filling
// in for another's; PNG output refused where the font does not fit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "art.h"
#include "font.h"
#include "formats.h"

namespace {

// A PSF 1 font of 256 glyphs of height 16 whose glyph g has every row g.
std::string psf1(bool table)
{
    std::string f = "\x36\x04";
    f += static_cast<char>(table ? 2 : 0);
    f += static_cast<char>(16);
    for (int g = 0; g < 256; g++)
        f.append(16, static_cast<char>(g));
    if (table)
        for (int g = 0; g < 256; g++) {
            // Glyph 0 draws the full block, glyph 1 'A' and a sequence
            // after it; the rest draw nothing anyone asked for.
            if (g == 0)
                f += std::string("\x88\x25", 2);
            if (g == 1)
                f += std::string("\x41\x00\xfe\xff\x42\x00\x43\x00", 8);
            f += std::string("\xff\xff", 2);
        }
    return f;
}

void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A PSF 2 font of 3 glyphs 10 x 12 with a table: the full block, the black
// right-pointing triangle (which stands in for glyph 16) and 'x'.
std::string psf2()
{
    std::string f;
    put32(f, 0x864AB572);
    put32(f, 0);
    put32(f, 32);
    put32(f, 1);
    put32(f, 3);
    put32(f, 24);
    put32(f, 12);
    put32(f, 10);
    for (int g = 0; g < 3; g++)
        for (int r = 0; r < 12; r++)
            f += static_cast<char>(0xF0 | g), f += static_cast<char>(0xC0);
    f += "\u2588\xff\u25b6\xffx\xff";
    return f;
}

std::string gzip(const std::string& s)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(s.size() + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool read_font(const std::string& s, tfont& font, std::string* error)
{
    return psf_read(reinterpret_cast<const unsigned char*>(s.data()), s.size(), font, error) == result_ok;
}

TEST(Fonts, GlyphsArePickedByTheUnicodeTableOrByPosition)
{
    for (bool gz : {false, true}) {
        tfont font;
        std::string error;
        ASSERT_TRUE(read_font(gz ? gzip(psf1(false)) : psf1(false), font, &error)) << error;
        EXPECT_EQ(font.width, 8);
        EXPECT_EQ(font.height, 16);
        EXPECT_TRUE(font.have[200]);
        EXPECT_EQ(font.glyphs[200 * 16 + 5], 200);

        ASSERT_TRUE(read_font(gz ? gzip(psf1(true)) : psf1(true), font, &error)) << error;
        EXPECT_TRUE(font.have[219]);
        EXPECT_EQ(font.glyphs[219 * 16], 0);
        EXPECT_TRUE(font.have[int('A')]);
        EXPECT_EQ(font.glyphs['A' * 16 + 15], 1);
        EXPECT_FALSE(font.have[int('B')]);  // only in a sequence
        EXPECT_FALSE(font.have[200]);
    }
    tfont font;
    std::string error;
    ASSERT_TRUE(read_font(psf2(), font, &error)) << error;
    EXPECT_EQ(font.width, 10);
    EXPECT_EQ(font.row_bytes, 2);
    EXPECT_TRUE(font.have[219]);
    EXPECT_TRUE(font.have[16]);  // through the alternate
    EXPECT_EQ(font.glyphs[16 * 24], 0xF1);
    EXPECT_TRUE(font.have[int('x')]);
    EXPECT_FALSE(font.have[int('y')]);
}

TEST(Fonts, BrokenFontsAreRefusedWithAReason)
{
    std::string v2 = psf2();
    std::string huge = v2;
    huge[28] = 100;  // 100 pixels wide
    std::string gz = gzip(psf1(true));
    struct tcase {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"another file", "hello, world, this is not a font at all"},
        {"PSF 1 cut in its glyphs", psf1(false).substr(0, 1000)},
        {"PSF 2 cut in its glyphs", v2.substr(0, 40)},
        {"PSF 2 cut in its header", v2.substr(0, 20)},
        {"PSF 2 of impossible size", huge},
        {"gzip cut off", gz.substr(0, gz.size() / 2)},
        {"gzip damaged", gz.substr(0, 10) + std::string(200, 'x')},
    };
    for (const tcase& c : cases) {
        tfont font;
        std::string error;
        EXPECT_FALSE(read_font(c.data, font, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A table cut off is read as far as it goes.
    tfont font;
    std::string error;
    std::string cut = psf1(true);
    EXPECT_TRUE(read_font(cut.substr(0, cut.size() - 300), font, &error)) << error;
    EXPECT_TRUE(font.have[219]);
}

TEST(Fonts, OneFontFillsInTheGlyphsAnotherLacks)
{
    tfont a, b, c;
    std::string error;
    ASSERT_TRUE(read_font(psf1(true), a, &error));
    ASSERT_TRUE(read_font(psf1(false), b, &error));
    ASSERT_TRUE(read_font(psf2(), c, &error));
    font_merge(a, c);  // another size: nothing taken
    EXPECT_FALSE(a.have[int('x')]);
    font_merge(a, b);
    EXPECT_EQ(a.glyphs[219 * 16], 0);  // its own kept
    EXPECT_TRUE(a.have[int('x')]);
    EXPECT_EQ(a.glyphs['x' * 16], 'x');

    tpage page;
    fill_page(page, tsym{219, 0x1E});
    std::string png;
    EXPECT_EQ(png_write(page, c, 9, png, &error), result_bad);
    EXPECT_NE(error.find("8 pixels wide"), std::string::npos);
    ASSERT_EQ(png_write(page, c, 0, png, &error), result_ok) << error;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(png_write(page, a, 9, png, &error), result_ok) << error;
}

}  // namespace
