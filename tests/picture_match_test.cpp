// The matcher: a flat cell becomes a blank or a full block of its colour, a
// cell of two halves a half block, a picture drawn from a page comes back as
// that page's look; the glyph sets and the backgrounds without iCE are kept
// to. With a font made here, so that no console font need be installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "colors.h"
#include "picture.h"
#include "test_font.h"

namespace {

bool lit(const tfont& f, int g, int x, int y)
{
    return f.glyphs[static_cast<size_t>(g) * 16 + y] & (0x80 >> x);
}

float linear(int colour, int channel)
{
    return srgb_to_linear(static_cast<unsigned char>(color_rgb[colour] >> (16 - 8 * channel)));
}

// The page drawn as the PNG writer draws it, in linear light.
timage draw(const tpage& page, const tfont& f)
{
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++)
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 8; x++) {
                    const tsym& s = page[cy][cx];
                    int colour = lit(f, s.sym, x, y) ? s.attr & 15 : (s.attr >> 4) & 15;
                    for (int c = 0; c < 3; c++)
                        im.rgb[((static_cast<size_t>(cy) * 16 + y) * 640 + cx * 8 + x) * 3 + c] = linear(colour, c);
                }
    return im;
}

// The colour a cell shows at (x, y) of itself.
int shown(const tsym& s, const tfont& f, int x, int y)
{
    return lit(f, s.sym, x, y) ? s.attr & 15 : (s.attr >> 4) & 15;
}

const tmatch every_way[] = {
    {dither_diffusion, glyphs_all, true}, {dither_none, glyphs_all, true}, {dither_ordered, glyphs_all, true},
    {dither_diffusion, glyphs_blocks, true}, {dither_diffusion, glyphs_shades, false},
};

TEST(PictureMatch, AFlatCellIsABlankOrAFullBlockOfItsColour)
{
    const tfont f = test_font();
    // Cell (cx, cy) all of colour (cx + cy) % 16: each colour beside each other.
    tpage want;
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++)
            want[cy][cx] = tsym{219, (cx + cy) % 16};
    const timage im = draw(want, f);
    for (const tmatch& how : every_way) {
        tpage page;
        picture_match(im, f, how, page);
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++) {
                const tsym& s = page[cy][cx];
                int colour = (cx + cy) % 16;
                bool blank = s.sym == 32 && ((s.attr >> 4) & 15) == colour;
                bool full = s.sym == 219 && (s.attr & 15) == colour;
                ASSERT_TRUE(blank || full) << "cell " << cx << ", " << cy << ": glyph " << int(s.sym) << " in " << s.attr
                                           << " for colour " << colour << " (dither " << how.dither << ", glyphs "
                                           << how.glyphs << ")";
                if (!how.ice) {
                    EXPECT_LT((s.attr >> 4) & 15, 8);
                }
            }
    }
}

TEST(PictureMatch, ACellOfTwoHalvesIsAHalfBlock)
{
    const tfont f = test_font();
    // Top and bottom halves (glyph 223) on the left of the page, left and
    // right halves (221) on the right, in pairs of different colours.
    tpage want;
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            // At most one bright colour, so that a page without iCE can
            // hold it too (the bright one in front).
            int fg = (cx * 3 + cy) % 16, bg = (fg + 1 + cx % 7) % 16;
            if (fg >= 8 && bg >= 8)
                bg -= 8;
            want[cy][cx] = tsym{static_cast<unsigned char>(cx < 40 ? 223 : 221), (bg << 4) | fg};
        }
    const timage im = draw(want, f);
    for (const tmatch& how : every_way) {
        tpage page;
        picture_match(im, f, how, page);
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++) {
                const tsym& s = page[cy][cx];
                bool across = cx < 40;
                std::set<int> halves = across ? std::set<int>{220, 223} : std::set<int>{221, 222};
                ASSERT_TRUE(halves.count(s.sym)) << "cell " << cx << ", " << cy << ": glyph " << int(s.sym) << " in " << s.attr << " for " << int(want[cy][cx].sym) << " in " << want[cy][cx].attr << " (dither " << how.dither << ", glyphs " << how.glyphs << ")";
                // Whichever half block: each half its colour.
                for (int part = 0; part < 2; part++) {
                    int x = across ? 4 : part * 4, y = across ? part * 8 : 8;
                    EXPECT_EQ(shown(s, f, x, y), shown(want[cy][cx], f, x, y)) << "cell " << cx << ", " << cy << " dither " << how.dither << " glyphs " << how.glyphs << " ice " << how.ice << " attr " << s.attr << " want " << want[cy][cx].attr;
                }
            }
    }
}

TEST(PictureMatch, APictureDrawnFromAPageComesBackAsThatPagesLook)
{
    const tfont f = test_font();
    // Any glyph every format holds, any attribute.
    tpage want;
    uint32_t seed = 26;
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            int g;
            do {
                seed = seed * 1103515245u + 12345u;
                g = static_cast<int>(seed >> 16) & 255;
            } while (g == 7 || g == 8 || g == 9 || g == 10 || g == 13 || g == 26 || g == 27);
            seed = seed * 1103515245u + 12345u;
            want[cy][cx] = tsym{static_cast<unsigned char>(g), static_cast<int>(seed >> 16) & 255};
        }
    const timage im = draw(want, f);
    tpage page;
    picture_match(im, f, tmatch{dither_diffusion, glyphs_all, true}, page);
    const timage back = draw(page, f);
    // Pixel for pixel, but where two colours of a drawing differ too little
    // to tell apart from another drawing's; and close in light everywhere.
    size_t same = 0;
    double error = 0;
    for (size_t i = 0; i < im.rgb.size(); i += 3) {
        same += im.rgb[i] == back.rgb[i] && im.rgb[i + 1] == back.rgb[i + 1] && im.rgb[i + 2] == back.rgb[i + 2];
        for (int c = 0; c < 3; c++)
            error += std::fabs(im.rgb[i + c] - back.rgb[i + c]);
    }
    size_t pixels = im.rgb.size() / 3;
    EXPECT_GT(same, pixels * 99 / 100) << "of " << pixels << " pixels";
    EXPECT_LT(error / im.rgb.size(), 0.003);
}

TEST(PictureMatch, TheGlyphSetsAndColoursAskedForAreKeptTo)
{
    const tfont f = test_font();
    // A smooth picture of every hue and lightness.
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            for (int c = 0; c < 3; c++) {
                double v = 0.5 + 0.5 * std::sin(x / 60.0 + c * 2.1) * std::cos(y / 45.0 - c);
                im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c] = static_cast<float>(v * v);
            }
    const std::set<int> blocks = {32, 219, 220, 223, 221, 222};
    std::set<int> shades = blocks;
    shades.insert({176, 177, 178});
    struct tcase {
        tglyph_set set;
        const std::set<int>* allowed;
    } cases[] = {{glyphs_blocks, &blocks}, {glyphs_shades, &shades}, {glyphs_all, nullptr}};
    for (const tcase& c : cases)
        for (bool ice : {true, false}) {
            tpage page;
            picture_match(im, f, tmatch{dither_diffusion, c.set, ice}, page);
            bool bright_background = false;
            for (const auto& row : page)
                for (const tsym& s : row) {
                    if (c.allowed) {
                        ASSERT_TRUE(c.allowed->count(s.sym)) << "glyph " << int(s.sym);
                    } else {
                        ASSERT_FALSE(s.sym == 7 || s.sym == 8 || s.sym == 9 || s.sym == 10 || s.sym == 13 ||
                                     s.sym == 26 || s.sym == 27)
                            << "glyph " << int(s.sym) << ", which ANSI art cannot hold";
                    }
                    ASSERT_GE(s.attr, 0);
                    ASSERT_LE(s.attr, 255);
                    bright_background = bright_background || s.attr >= 0x80;
                    if (!ice) {
                        ASSERT_LT(s.attr, 0x80) << "a bright background without iCE";
                    }
                }
            if (ice) {
                EXPECT_TRUE(bright_background) << "a picture this bright uses bright backgrounds";
            }
        }
}

}  // namespace
