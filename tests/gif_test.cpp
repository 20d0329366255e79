// Animated GIFs: the encoder of our own, held against giflib's decoding of
// what it writes, and the writer of a run's frames: every screen's picture,
// the times of the frames, short screens, pauses and parts of a run.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colors.h"
#include "font.h"
#include "gif.h"
#include "gif_lzw.h"
#include "test_font.h"

namespace {

// A GIF as giflib decodes it: each frame's picture once it is drawn over the
// ones before, with its delay, rectangle and transparent index.
struct tdecoded {
    int width = 0, height = 0;
    bool loops = false;
    bool palette = false;  // the global table is the 16 colours
    // The four lists run in step: entry i of each belongs to frame i, and decode adds to all of
    // them together. A frame it rejects gets no entry in any.
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<int> delays;
    std::vector<GifImageDesc> rects;
    std::vector<int> transparent;
    // Empty when the whole file decoded and each frame had the expected form. Otherwise the size
    // or the earlier frames may still be filled in, so the tests check this first.
    std::string error;
};

// The reading position in a GIF held in memory. The string is borrowed and has to outlive the
// decoding; at never passes its size, so the subtraction in read_bytes cannot wrap.
struct treader {
    const std::string* data;
    size_t at;
};

// The input callback for giflib. At the end of the data it returns fewer bytes than asked for,
// which giflib takes as a failed read, so a GIF cut short comes out as an error.
int read_bytes(GifFileType* file, GifByteType* out, int n)
{
    treader& r = *static_cast<treader*>(file->UserData);
    const size_t take = std::min(static_cast<size_t>(n), r.data->size() - r.at);
    std::memcpy(out, r.data->data() + r.at, take);
    r.at += take;
    return static_cast<int>(take);
}

// Lets giflib read the whole file into memory, then draws the frames one by one over a single
// picture and keeps a copy after each. Anything that would need another way of drawing, such as a
// different disposal or a colour table of the frame's own, ends the decoding with an error.
tdecoded decode(const std::string& gif)
{
    tdecoded d;
    treader reader = {&gif, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, read_bytes, &error);
    if (!file) {
        d.error = GifErrorString(error);
        return d;
    }
    if (DGifSlurp(file) != GIF_OK) {
        // The message has to be taken before the file is closed, because closing frees the
        // structure that holds the error code.
        d.error = GifErrorString(file->Error);
        DGifCloseFile(file, &error);
        return d;
    }
    d.width = file->SWidth;
    d.height = file->SHeight;
    const ColorMapObject* map = file->SColorMap;
    // A file without a global table has a null map; palette is then false and the loop below never
    // touches the map. The loop also stops at the first colour that differs.
    d.palette = map && map->ColorCount == 16;
    for (int c = 0; d.palette && c < 16; c++)
        d.palette = (map->Colors[c].Red << 16 | map->Colors[c].Green << 8 | map->Colors[c].Blue) ==
                    static_cast<int>(color_rgb[c]);
    std::vector<unsigned char> picture(static_cast<size_t>(d.width) * d.height, 0);
    for (int i = 0; i < file->ImageCount; i++) {
        const SavedImage& image = file->SavedImages[i];
        // The loop extension is stored as two blocks in a row, the name and then its data: a 1
        // followed by a 16-bit repeat count, where 0 means forever. Stopping one block early keeps
        // next inside the array.
        for (int k = 0; k + 1 < image.ExtensionBlockCount; k++) {
            const ExtensionBlock& b = image.ExtensionBlocks[k];
            const ExtensionBlock& next = image.ExtensionBlocks[k + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1 &&
                next.Bytes[1] == 0 && next.Bytes[2] == 0)
                d.loops = true;
        }
        // Each frame must have a control block of its own and leave its picture standing, since
        // the next frame is drawn over it.
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(file, i, &control) != GIF_OK || control.DisposalMode != DISPOSE_DO_NOT ||
            image.ImageDesc.ColorMap || image.ImageDesc.Interlace) {
            d.error = "frame " + std::to_string(i) + " is not drawn over the one before with the global colours";
            break;
        }
        const GifImageDesc& r = image.ImageDesc;
        for (int y = 0; y < r.Height; y++)
            for (int x = 0; x < r.Width; x++) {
                // Without a transparent index giflib reports -1, which no pixel equals, so every
                // pixel of the rectangle is then drawn.
                const int p = image.RasterBits[y * r.Width + x];
                if (p != control.TransparentColor)
                    picture[static_cast<size_t>(r.Top + y) * d.width + r.Left + x] = static_cast<unsigned char>(p);
            }
        d.pictures.push_back(picture);
        d.delays.push_back(control.DelayTime);
        d.rects.push_back(r);
        d.transparent.push_back(control.TransparentColor);
    }
    DGifCloseFile(file, &error);
    return d;
}

// --- the encoder ------------------------------------------------------------------

// Frames made at random over a picture, as the writer makes them: each
// changes some pixels of a rectangle to colours other than its transparent
// one, and says of the others that they stay (in spans) or leaves them out
// (between spans).
struct tmade {
    std::vector<tgif_frame> frames;
    std::vector<std::vector<unsigned char>> pictures;  // after each
};

// Makes frames together with the pictures they must lead to, so the expected result does not come
// from the encoder. A new run begins at a pixel with a chance of one in runs: 1 gives noise, 5000
// gives long stretches of one colour.
tmade made_frames(int width, int height, int count, int colours, int runs, unsigned seed)
{
    std::mt19937 random(seed);
    // The standard fixes the output of mt19937 but not that of its distributions, so taking the
    // remainder gives the same frames for a seed with any library. n must be above zero.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    tmade m;
    std::vector<unsigned char> picture(static_cast<size_t>(width) * height);
    for (int i = 0; i < count; i++) {
        tgif_frame f;
        const bool first = i == 0;
        f.x = first ? 0 : below(width);
        f.y = first ? 0 : below(height);
        // At least one pixel and never past the edge: with width 37 and x 36, below(1) is 0 and
        // the rectangle is 1 wide.
        f.width = first ? width : 1 + below(width - f.x);
        f.height = first ? height : 1 + below(height - f.y);
        f.delay = 1 + below(300);
        // The first frame has no transparent index and changes every pixel, so the whole picture
        // is set from the start. Of the later frames, about one in eight has none either.
        f.transparent = first || below(8) == 0 ? -1 : below(16);
        // The colours a frame draws with: a few, and long runs of them.
        std::vector<unsigned char> palette;
        for (int c = 0; c < colours; c++) {
            // A drawn pixel in the transparent colour would not show, so such a colour moves on to
            // the next, 15 wrapping to 0.
            int v = below(16);
            if (v == f.transparent)
                v = (v + 1) % 16;
            palette.push_back(static_cast<unsigned char>(v));
        }
        const long long size = static_cast<long long>(f.width) * f.height;
        int value = palette[0];
        bool changes = true;
        for (long long at = 0; at < size; at++) {
            if (below(runs) == 0) {
                value = palette[below(colours)];
                changes = first || below(3) != 0;
            }
            const int y = f.y + static_cast<int>(at / f.width), x = f.x + static_cast<int>(at % f.width);
            unsigned char& p = picture[static_cast<size_t>(y) * width + x];
            // A span ends where a gap of pixels that stay begins.
            const bool gap = f.transparent >= 0 && !changes && value == palette[0];
            // A pixel left out is in neither spans nor pixels. This needs a transparent index, as
            // the encoder still has to fill the place in the rectangle with something. A frame may
            // end up with no span at all.
            if (gap)
                continue;
            // Positions count through the rectangle row by row, so a span may run over a row's
            // end. If pixels 0 to 2 are given, 3 and 4 left out and 5 given, the spans are {0, 3}
            // and {5, 1}.
            if (f.spans.empty() || f.spans.back().at + f.spans.back().length != at)
                f.spans.push_back({static_cast<uint32_t>(at), 0});
            f.spans.back().length++;
            if (changes) {
                p = static_cast<unsigned char>(value);
                f.pixels.push_back(p);
            } else {
                // The mark goes together with the colour the pixel already has, so the pixel can
                // be written as either that colour or the transparent index without changing the
                // picture.
                f.pixels.push_back(gif_unchanged | p);
            }
        }
        m.frames.push_back(f);
        m.pictures.push_back(picture);
    }
    return m;
}

std::string encoded(const std::vector<tgif_frame>& frames, int width, int height)
{
    gif_lzw e;
    gif_lzw_start(e, width, height, color_rgb);
    for (const tgif_frame& f : frames)
        gif_lzw_frame(e, f);
    gif_lzw_end(e);
    return e.out;
}

TEST(GifEncoder, GiflibDecodesEveryFrameToItsPicture)
{
    struct {
        const char* what;
        int width, height, count, colours, runs;
    } cases[] = {
        {"noise in 16 colours: the table fills and is cleared, again and again", 640, 400, 3, 16, 1},
        {"noise in two colours", 300, 200, 4, 2, 1},
        {"long runs: taken whole from the table", 640, 400, 6, 3, 5000},
        {"runs of every length", 97, 61, 40, 5, 40},
        {"one pixel", 1, 1, 5, 1, 1},
        {"one row", 640, 1, 20, 4, 7},
        {"one column", 1, 400, 20, 4, 7},
        {"many small frames of every shape", 37, 23, 400, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned seed = 1; seed <= 3; seed++) {
            // Three seeds for each shape; the trace and the message below name the case, frame and
            // seed needed to repeat a failure.
            tmade m = made_frames(c.width, c.height, c.count, c.colours, c.runs, seed);
            tdecoded d = decode(encoded(m.frames, c.width, c.height));
            ASSERT_EQ(d.error, "");
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
            EXPECT_TRUE(d.loops);
            EXPECT_TRUE(d.palette);
            ASSERT_EQ(d.pictures.size(), m.frames.size());
            for (size_t i = 0; i < m.frames.size(); i++) {
                ASSERT_EQ(d.pictures[i], m.pictures[i]) << "frame " << i << " of seed " << seed;
                EXPECT_EQ(d.delays[i], m.frames[i].delay);
                // The rectangle has to come back as it was given, not cut down to the pixels that
                // change.
                EXPECT_EQ(d.rects[i].Left, m.frames[i].x);
                EXPECT_EQ(d.rects[i].Top, m.frames[i].y);
                EXPECT_EQ(d.rects[i].Width, m.frames[i].width);
                EXPECT_EQ(d.rects[i].Height, m.frames[i].height);
            }
        }
    }
}

TEST(GifEncoder, ADelayLongerThanAGifHoldsIsSpreadOverFramesThatDrawNothing)
{
    tmade m = made_frames(16, 16, 2, 3, 4, 7);
    // Three full delays and a rest of 5 take four GIF frames; with the second made frame that is
    // five. The added ones must leave the first picture as it is.
    m.frames[0].delay = 3 * gif_longest_delay + 5;
    tdecoded d = decode(encoded(m.frames, 16, 16));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.pictures.size(), 5u);
    EXPECT_EQ(d.delays[0] + d.delays[1] + d.delays[2] + d.delays[3], m.frames[0].delay);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(d.pictures[i], m.pictures[0]) << i;
    EXPECT_EQ(d.pictures[4], m.pictures[1]);
}

// --- the writer -------------------------------------------------------------------

// A screen of the run: its time and a glyph written at one cell of a blank
// page, or the blank page itself (x -1).
struct tshown {
    long long ms;
    int x, y;
    unsigned char glyph;
    int attr;
};

struct trun {
    std::vector<tgif_frame> frames;
    long long made;  // g.frames
};

// Blanks the whole page before placing the glyph, so a screen never depends on the one filled in
// before it.
void fill(tpage& page, const tshown& s)
{
    for (auto& row : page)
        for (tsym& c : row)
            c = tsym{32, 0x07};
    if (s.x >= 0)
        page[s.y][s.x] = tsym{s.glyph, s.attr};
}

// Runs the writer over the screens and copies each frame out of g.frame at once, because the next
// call may replace it. gif_end is called until it returns false, since more than one frame can
// still be waiting at the end.
trun written(const tfont& font, const tgif_part& part, const std::vector<tshown>& screens, long long end)
{
    gif_writer g;
    gif_start(g, font, part);
    trun r;
    tpage page;
    for (const tshown& s : screens) {
        fill(page, s);
        if (gif_screen(g, s.ms, page))
            r.frames.push_back(g.frame);
    }
    while (gif_end(g, end))
        r.frames.push_back(g.frame);
    r.made = g.frames;
    return r;
}

// The expected picture, drawn afresh from the whole page and so independent of which cells a frame
// covered.
std::vector<unsigned char> drawn(const tfont& font, const tshown& s)
{
    tpage page;
    fill(page, s);
    std::vector<unsigned char> image;
    page_draw(page, font, font.width, image);
    return image;
}

// From time 0, with no end and no limit on idle time.
constexpr tgif_part whole_run = {0, gif_never, gif_never};

TEST(GifWriter, EachFrameIsItsScreensPictureFromItsTimeWithNoDrift)
{
    const tfont font = test_font();
    // A glyph moving along a row every 23 to 70 ms, for 400 screens: the
    // rounding of each delay to hundredths never adds up.
    std::mt19937 random(5);
    std::vector<tshown> screens;
    long long ms = 0;
    for (int i = 0; i < 400; i++) {
        screens.push_back({ms, i % 80, i % 25, static_cast<unsigned char>('A' + i % 26), 0x1E});
        // At least 23 ms apart, so no screen falls under the 20 ms limit and each one becomes a
        // frame.
        ms += 23 + random() % 48;
    }
    trun r = written(font, whole_run, screens, ms);
    ASSERT_EQ(r.frames.size(), screens.size());
    tdecoded d = decode(encoded(r.frames, screenw * font.width, screenh * font.height));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.pictures.size(), screens.size());
    long long start = 0;
    for (size_t i = 0; i < screens.size(); i++) {
        ASSERT_EQ(d.pictures[i], drawn(font, screens[i])) << "frame " << i;
        // start is the sum of the delays so far, in hundredths, and must be the screen's time to
        // the nearest hundredth. Screens at 23, 46 and 69 ms start at 2, 5 and 7, so the delays
        // are 2, 3 and 2; rounding each 23 ms by itself would give 6 by the third, 9 ms early.
        EXPECT_LE(std::llabs(start * 10 - screens[i].ms), 5) << "frame " << i;
        start += d.delays[i];
        // Only the cells that changed: the glyph's old place and its new.
        if (i > 0) {
            const tshown& a = screens[i - 1];
            const tshown& b = screens[i];
            // The frame must stay within the box around both cells, each 8 by 16 pixels. For cells
            // (0, 0) and (1, 1) that is 16 by 32; where the glyph wraps from column 79 to 0 the
            // box is the whole width.
            EXPECT_GE(d.rects[i].Left, std::min(a.x, b.x) * 8) << i;
            EXPECT_GE(d.rects[i].Top, std::min(a.y, b.y) * 16) << i;
            EXPECT_LE(d.rects[i].Left + d.rects[i].Width, (std::max(a.x, b.x) + 1) * 8) << i;
            EXPECT_LE(d.rects[i].Top + d.rects[i].Height, (std::max(a.y, b.y) + 1) * 16) << i;
        }
    }
    EXPECT_LE(std::llabs(start * 10 - ms), 5);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 400);
}

TEST(GifWriter, ShortScreensPausesAndPartsOfTheRun)
{
    const tfont font = test_font();
    const tshown blank = {0, -1, 0, 0, 0};
    auto at = [](long long ms, int x, unsigned char glyph = 'X', int attr = 0x4F) {
        return tshown{ms, x, 3, glyph, attr};
    };
    // Each case: the screens, the run's end, and what the GIF holds: the
    // screens of its frames (by their index in the run) and their delays.
    struct tcase {
        const char* what;
        tgif_part part;
        std::vector<tshown> screens;
        long long end;
        std::vector<int> shows;
        // In hundredths of a second, from times rounded to them: with screens at 1000, 1005, 1019
        // and 1500 ms, the blank lasts to 102, the screen of 1019 for 48 up to 150, and the last
        // for 50 up to the end at 200. A part's end is exclusive, so a screen at 3500 is not in a
        // part that ends there.
        std::vector<int> delays;
    } cases[] = {
        {"every screen a frame", whole_run, {blank, at(1000, 1), at(1500, 2)}, 2000, {0, 1, 2}, {100, 50, 50}},
        {"a screen that looks the same is none: the frame before lasts through it", whole_run,
         {blank, at(1000, 1), at(1200, 1, 'X', 0x104F), at(1500, 2)}, 2000, {0, 1, 3}, {100, 50, 50}},
        {"a screen shown under 20 ms is drawn with the next, the one before held until it", whole_run,
         {blank, at(1000, 1), at(1010, 2), at(1500, 3)}, 2000, {0, 2, 3}, {101, 49, 50}},
        {"and so are several", whole_run, {blank, at(1000, 1), at(1005, 2), at(1019, 3), at(1500, 4)}, 2000,
         {0, 3, 4}, {102, 48, 50}},
        {"a screen that comes and goes within them draws nothing", whole_run,
         {blank, at(1000, 1), at(1010, -1), at(1500, 3)}, 2000, {0, 3}, {150, 50}},
        {"the first screen gone at once is none; the GIF starts with the next", whole_run,
         {blank, at(3, 1), at(1500, 2)}, 2000, {1, 2}, {150, 50}},
        {"the first screen shown 10 ms starts the GIF all the same", whole_run, {blank, at(10, 1), at(1500, 2)},
         2000, {0, 1, 2}, {1, 149, 50}},
        {"pauses shortened to the idle limit", {0, gif_never, 300},
         {blank, at(1000, 1), at(1200, 2), at(9000, 3)}, 20000, {0, 1, 2, 3}, {30, 20, 30, 30}},
        {"a part of the run: the screen shown at its start, then what comes up to its end", {1500, 3500, gif_never},
         {blank, at(1000, 1), at(2000, 2), at(3000, 3), at(3500, 4), at(4000, 5)}, 5000, {1, 2, 3}, {50, 100, 50}},
        {"a part that starts with a screen", {1000, gif_never, gif_never},
         {blank, at(1000, 1), at(2000, 2)}, 2500, {1, 2}, {100, 50}},
        {"a part after the run's last screen holds it to the end", {1500, gif_never, gif_never},
         {blank, at(1000, 1)}, 2500, {1}, {100}},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.what);
        trun r = written(font, c.part, c.screens, c.end);
        EXPECT_EQ(r.made, static_cast<long long>(r.frames.size()));
        tdecoded d = decode(encoded(r.frames, 640, 400));
        ASSERT_EQ(d.error, "");
        // Stops here on a wrong count, since the loop below indexes the decoded lists by the
        // expected one.
        ASSERT_EQ(d.pictures.size(), c.shows.size());
        for (size_t i = 0; i < c.shows.size(); i++) {
            EXPECT_EQ(d.pictures[i], drawn(font, c.screens[c.shows[i]])) << "frame " << i;
            EXPECT_EQ(d.delays[i], c.delays[i]) << "frame " << i;
        }
    }
    // A part that starts after the run has ended holds nothing.
    trun none = written(font, {5000, gif_never, gif_never}, {blank, at(1000, 1)}, 3000);
    EXPECT_EQ(none.made, 0);
    EXPECT_TRUE(none.frames.empty());
}

TEST(GifWriter, UnchangedPixelsAreTransparentWhereAColourIsFree)
{
    const tfont font = test_font();
    struct tcase {
        const char* what;
        std::vector<std::pair<int, tsym>> before, after;  // cells (y * 80 + x) of a blank page
        // The index expected for the second frame, or -1 for none. In the second case clearing the
        // white block draws 0 and the new block draws 12, so 1 is the lowest index left.
        int transparent;
    } cases[] = {
        // Each of the 16 colours is drawn where it was not: no index is
        // free, and the frame is its rectangle as it is.
        {"no colour free", {{20, {219, 0x0F}}},
         {{20, {32, 0x07}}, {81, {219, 1}}, {162, {219, 2}}, {243, {219, 3}}, {324, {219, 4}}, {405, {219, 5}},
          {486, {219, 6}}, {567, {219, 7}}, {648, {219, 8}}, {729, {219, 9}}, {810, {219, 10}}, {891, {219, 11}},
          {972, {219, 12}}, {1053, {219, 13}}, {1134, {219, 14}}, {1215, {219, 15}}},
         -1},
        {"black and red drawn: blue is the first free", {{405, {219, 0x0F}}}, {{405, {32, 0x07}}, {486, {219, 0x0C}}}, 1},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.what);
        tpage page;
        fill(page, {0, -1, 0, 0, 0});
        for (const auto& [at, cell] : c.before)
            page[at / screenw][at % screenw] = cell;
        gif_writer g;
        gif_start(g, font, whole_run);
        // Neither screen gives a frame yet: both are held until gif_end, which hands them out one
        // a call and then returns false. After its second call g.frame is therefore the second
        // screen's frame, the one checked.
        ASSERT_FALSE(gif_screen(g, 0, page));
        for (const auto& [at, cell] : c.after)
            page[at / screenw][at % screenw] = cell;
        ASSERT_FALSE(gif_screen(g, 100, page));
        ASSERT_TRUE(gif_end(g, 200));
        ASSERT_TRUE(gif_end(g, 200));
        EXPECT_EQ(g.frame.transparent, c.transparent);
        if (c.transparent < 0)
        {
            // With no index to stand for a pixel left out, the rectangle has to be given whole, as
            // one unbroken span.
            EXPECT_EQ(g.frame.spans.size(), 1u);
        }
        EXPECT_FALSE(gif_end(g, 200));
    }
}

}  // namespace
