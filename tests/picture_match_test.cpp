// The matcher: a flat cell becomes a blank or a full block of its colour, a
// cell of two halves a half block, a picture drawn from a page comes back as
// that page's look; the glyph sets and the backgrounds without iCE are kept
// to. With a font made here, so that no console font need be installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>
#include <string>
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

// CIELAB of linear sRGB, and its hue (degrees) and chroma.
struct tlab {
    double l, a, b;
    double chroma() const { return std::hypot(a, b); }
    double hue() const { return std::atan2(b, a) * 180 / 3.14159265358979323846; }
};

tlab lab(const double rgb[3])
{
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f((0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047);
    const double fy = f(0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2]);
    const double fz = f((0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double hue_apart(double a, double b)
{
    double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

// The mean colour, in linear light, of cells x0..x1 - 1, y0..y1 - 1 of a drawing.
tlab mean_of(const timage& im, int x0, int y0, int x1, int y1)
{
    double sum[3] = {0, 0, 0};
    for (int y = y0 * 16; y < y1 * 16; y++)
        for (int x = x0 * 8; x < x1 * 8; x++)
            for (int c = 0; c < 3; c++)
                sum[c] += im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c];
    const double n = (y1 - y0) * 16.0 * (x1 - x0) * 8.0;
    const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
    return lab(mean);
}

const tmatch every_set_and_dither[] = {
    {dither_diffusion, glyphs_all, true},    {dither_none, glyphs_all, true},       {dither_ordered, glyphs_all, true},
    {dither_diffusion, glyphs_blocks, true}, {dither_none, glyphs_blocks, false},   {dither_ordered, glyphs_blocks, true},
    {dither_diffusion, glyphs_shades, true}, {dither_none, glyphs_shades, true},    {dither_ordered, glyphs_shades, false},
};

TEST(PictureMatch, AFlatColourKeepsItsHueInEveryGlyphSetAndDither)
{
    // Flat areas of 24 colours side by side (6 across, 4 down, each 13 x 6
    // cells or more): each of the 16 as itself, in every cell away from its
    // edges; colours the 16 lack as the nearest of them or a mix that reads
    // as the same hue, cell by cell and over the area: green never grey,
    // red never brown, blue never red.
    const tfont f = test_font();
    const uint32_t off_palette[] = {0x008000, 0xFF0000, 0x0000FF, 0xFF8000, 0x80FF00, 0x00C0C0, 0x8000FF, 0x4080FF};
    std::vector<uint32_t> colours(color_rgb, color_rgb + 16);
    colours.insert(colours.end(), std::begin(off_palette), std::end(off_palette));
    struct tarea {
        int x0, y0, x1, y1;  // cells
    };
    auto area = [](int i) {
        const int x0 = i % 6 * 13, y0 = i / 6 * 6;
        return tarea{x0, y0, i % 6 == 5 ? screenw : x0 + 13, i / 6 == 3 ? screenh : y0 + 6};
    };
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    for (int i = 0; i < 24; i++) {
        const tarea a = area(i);
        for (int y = a.y0 * 16; y < a.y1 * 16; y++)
            for (int x = a.x0 * 8; x < a.x1 * 8; x++)
                for (int c = 0; c < 3; c++)
                    im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c] =
                        srgb_to_linear(static_cast<unsigned char>(colours[i] >> (16 - 8 * c)));
    }
    for (const tmatch& how : every_set_and_dither) {
        const std::string way = "dither " + std::to_string(how.dither) + ", glyphs " + std::to_string(how.glyphs) +
                                (how.ice ? "" : ", no iCE");
        tpage page;
        picture_match(im, f, how, page);
        const timage back = draw(page, f);
        for (int i = 0; i < 24; i++) {
            const tarea a = area(i);
            const tarea inside{a.x0 + 2, a.y0 + 2, a.x1 - 2, a.y1 - 2};
            char name[16];
            std::snprintf(name, sizeof name, "#%06X", colours[i]);
            if (i < 16) {
                for (int y = inside.y0 * 16; y < inside.y1 * 16; y++)
                    for (int x = inside.x0 * 8; x < inside.x1 * 8; x++)
                        for (int c = 0; c < 3; c++)
                            ASSERT_EQ(back.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c], linear(i, c))
                                << "colour " << i << ", " << way << ", at " << x << ", " << y;
                continue;
            }
            const tlab want = mean_of(im, a.x0, a.y0, a.x0 + 1, a.y0 + 1);
            // The nearest of the 16, for a colour halfway between two hues.
            int nearest = 0;
            double closest = 1e9;
            for (int k = 0; k < 16; k++) {
                const double p[3] = {linear(k, 0), linear(k, 1), linear(k, 2)};
                const tlab q = lab(p);
                const double d = std::hypot(q.l - want.l, q.a - want.a, q.b - want.b);
                if (d < closest) {
                    closest = d;
                    nearest = k;
                }
            }
            const double p[3] = {linear(nearest, 0), linear(nearest, 1), linear(nearest, 2)};
            const tlab all = mean_of(back, inside.x0, inside.y0, inside.x1, inside.y1);
            EXPECT_TRUE(hue_apart(all.hue(), want.hue()) < 25 || hue_apart(all.hue(), lab(p).hue()) < 10)
                << name << ", " << way << ": hue " << all.hue() << " for " << want.hue();
            EXPECT_GT(all.chroma(), want.chroma() / 2) << name << ", " << way;
            for (int cy = inside.y0; cy < inside.y1; cy++)
                for (int cx = inside.x0; cx < inside.x1; cx++) {
                    const tlab cell = mean_of(back, cx, cy, cx + 1, cy + 1);
                    EXPECT_LT(hue_apart(cell.hue(), want.hue()), 40)
                        << name << ", " << way << ": cell " << cx << ", " << cy << " of hue " << cell.hue();
                    EXPECT_GT(cell.chroma(), want.chroma() / 3) << name << ", " << way << ": cell " << cx << ", " << cy;
                }
        }
    }
}

TEST(PictureMatch, ShapesComeBackAsThoseShapesInThoseColours)
{
    // On white: a red circle, a blue rectangle, a green triangle, and "Hi"
    // in black strokes two cells wide. Every cell wholly inside a shape (or
    // a stroke, or the white) comes back of its colour, and the white stays
    // white up to the shapes.
    const tfont f = test_font();
    enum { white, red, blue, green, black };
    auto shape = [](int x, int y) {
        if ((x - 120) * (x - 120) + (y - 140) * (y - 140) < 80 * 80)
            return red;
        if (x >= 248 && x < 400 && y >= 80 && y < 208)
            return blue;
        if (y >= 64 && y < 224 && std::abs(x - 520) * 160 < (y - 64) * 80)
            return green;
        const bool h = (x >= 224 && x < 240) || (x >= 288 && x < 304) || (x >= 224 && x < 304 && y >= 288 && y < 304);
        const bool i = x >= 336 && x < 352 && ((y >= 272 && y < 336) || (y >= 240 && y < 256));
        if (y >= 240 && y < 336 && (h || i))
            return black;
        return white;
    };
    const uint32_t rgb[] = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x00A000, 0x000000};
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            for (int c = 0; c < 3; c++)
                im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c] =
                    srgb_to_linear(static_cast<unsigned char>(rgb[shape(x, y)] >> (16 - 8 * c)));
    for (const tmatch& how : every_way) {
        tpage page;
        picture_match(im, f, how, page);
        const timage back = draw(page, f);
        int inside[5] = {}, right[5] = {};
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++) {
                int kind = shape(cx * 8, cy * 16);
                bool whole = true;
                for (int y = 0; y < 16; y++)
                    for (int x = 0; x < 8; x++)
                        whole = whole && shape(cx * 8 + x, cy * 16 + y) == kind;
                if (!whole)
                    continue;
                const tlab cell = mean_of(back, cx, cy, cx + 1, cy + 1);
                const double want_hue[] = {0, 40, -60, 136, 0};
                bool ok = kind == white   ? cell.l > 95 && cell.chroma() < 5
                          : kind == black ? cell.l < 20
                                          : hue_apart(cell.hue(), want_hue[kind]) < 25 && cell.chroma() > 40;
                inside[kind]++;
                right[kind] += ok;
            }
        for (int k = 0; k < 5; k++) {
            ASSERT_GT(inside[k], 0);
            EXPECT_EQ(right[k], inside[k]) << "shape " << k << " (dither " << how.dither << ", glyphs " << how.glyphs << ")";
        }
    }
}

TEST(PictureMatch, ThePageIsTheSameForAnyNumberOfThreads)
{
    const tfont f = test_font();
    timage im{640, 400, std::vector<float>(640 * 400 * 3)};
    uint32_t seed = 7;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            for (int c = 0; c < 3; c++) {
                seed = seed * 1103515245u + 12345u;
                const double v = 0.5 + 0.4 * std::sin(x / (20.0 + 9 * c) + y / 31.0) + 0.1 * ((seed >> 16) & 255) / 255.0;
                im.rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c] = static_cast<float>(std::clamp(v * v, 0.0, 1.0));
            }
    tpage one;
    picture_match(im, f, tmatch{dither_diffusion, glyphs_all, true, 1}, one);
    for (int threads : {2, 7, 16}) {
        tpage page;
        picture_match(im, f, tmatch{dither_diffusion, glyphs_all, true, threads}, page);
        for (int cy = 0; cy < screenh; cy++)
            for (int cx = 0; cx < screenw; cx++)
                ASSERT_TRUE(page[cy][cx].sym == one[cy][cx].sym && page[cy][cx].attr == one[cy][cx].attr)
                    << threads << " threads, cell " << cx << ", " << cy;
    }
}

}  // namespace
