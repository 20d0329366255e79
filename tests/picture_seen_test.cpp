// The score the matcher tries cells by: a drawing identical to the picture
// scores SSIM 1 and no difference; what seen_try says a change would do is
// what seen_draw then does; and after many changes the running sums are
// those of the drawing scored afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "picture_seen.h"
#include "test_font.h"

namespace {

struct tscene {
    tglyphs t;
    tplanes picture;
};

uint32_t next_random(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// A smooth picture of every hue, in linear light.
tscene scene()
{
    tscene s{view_glyphs(test_font(), glyphs_all), planes_like(640, 400)};
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            for (int c = 0; c < 3; c++) {
                double v = 0.5 + 0.5 * std::sin(x / 50.0 + c * 2.1) * std::cos(y / 35.0 - c);
                s.picture.c[c][static_cast<size_t>(y) * 640 + x] = static_cast<float>(v * v);
            }
    return s;
}

tdrawn random_drawing(const tglyphs& t, uint32_t& seed)
{
    tdrawn d{static_cast<int>(next_random(seed) % t.count), {}, {}};
    for (int c = 0; c < 3; c++) {
        d.fg[c] = (next_random(seed) % 256) / 255.0f;
        d.bg[c] = (next_random(seed) % 256) / 255.0f;
    }
    return d;
}

void paint(tplanes& im, const tglyphs& t, int cx, int cy, const tdrawn& d)
{
    for (int y = 0; y < t.ch; y++)
        for (int x = 0; x < t.cw; x++) {
            const bool on = t.mask[static_cast<size_t>(y * t.cw + x) * t.lanes + d.glyph] != 0;
            for (int c = 0; c < 3; c++)
                im.c[c][static_cast<size_t>(cy * t.ch + y) * im.width + cx * t.cw + x] = on ? d.fg[c] : d.bg[c];
        }
}

TEST(PictureSeen, ThePictureItselfScoresPerfectly)
{
    const tscene s = scene();
    for (int step : {1, 3}) {
        tseen seen;
        seen_start(seen, s.picture, s.t, s.picture, tlook{.step = step});
        const tseen_score score = seen_score(seen);
        EXPECT_NEAR(score.ssim, 1, 1e-5) << "step " << step;
        EXPECT_NEAR(score.difference, 0, 1e-3) << "step " << step;
    }
}

TEST(PictureSeen, ChangesAreWhatTheyWereSaidToBeAndSumAsAFreshStart)
{
    const tscene s = scene();
    uint32_t seed = 7;
    std::vector<tdrawn> cells(static_cast<size_t>(screenw) * screenh);
    tplanes drawing = planes_like(640, 400);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++) {
            cells[static_cast<size_t>(cy) * screenw + cx] = random_drawing(s.t, seed);
            paint(drawing, s.t, cx, cy, cells[static_cast<size_t>(cy) * screenw + cx]);
        }
    tseen seen;
    seen_start(seen, s.picture, s.t, drawing, tlook{.step = 3});
    // Cells at the corners and edges (where the blur's mirror folds back)
    // and inside, each tried a few ways, then drawn by the last.
    for (int k = 0; k < 300; k++) {
        const int cx = k < 4 ? (k % 2) * (screenw - 1) : static_cast<int>(next_random(seed) % screenw);
        const int cy = k < 4 ? (k / 2) * (screenh - 1) : static_cast<int>(next_random(seed) % screenh);
        tdrawn& was = cells[static_cast<size_t>(cy) * screenw + cx];
        tdrawn tries[5];
        for (tdrawn& d : tries)
            d = random_drawing(s.t, seed);
        double loss[5], difference[5];
        seen_try(seen, cx, cy, was, tries, 5, loss, difference);
        const tseen_score before = seen_score(seen);
        seen_draw(seen, cx, cy, was, tries[4]);
        const tseen_score after = seen_score(seen);
        ASSERT_NEAR(after.loss_sum - before.loss_sum, loss[4], 1e-3 + 1e-3 * std::fabs(loss[4])) << "cell " << cx << ", " << cy;
        ASSERT_NEAR(after.difference_sum - before.difference_sum, difference[4], 0.05 + 1e-3 * std::fabs(difference[4]))
            << "cell " << cx << ", " << cy;
        was = tries[4];
        paint(drawing, s.t, cx, cy, was);
    }
    tseen fresh;
    seen_start(fresh, s.picture, s.t, drawing, tlook{.step = 3});
    const tseen_score kept = seen_score(seen), anew = seen_score(fresh);
    EXPECT_NEAR(kept.loss_sum, anew.loss_sum, 1e-3 * anew.loss_sum);
    EXPECT_NEAR(kept.difference_sum, anew.difference_sum, 1e-3 * anew.difference_sum);

    // And of more drawings than go side by side at once, the best is the
    // one that lowers the score the most.
    const tdrawn& was = cells[12 * screenw + 40];
    tdrawn tries[seen_lanes + 4];
    for (tdrawn& d : tries)
        d = random_drawing(s.t, seed);
    tries[seen_lanes + 2] = tdrawn{was.glyph, {was.fg[0], was.fg[1], 0.9f}, {was.bg[0], was.bg[1], 0.1f}};
    const double balance = anew.loss_sum / anew.difference_sum;
    double gain[seen_lanes + 4];
    for (int i = 0; i < seen_lanes + 4; i++) {
        double loss, difference;
        seen_try(seen, 40, 12, was, &tries[i], 1, &loss, &difference);
        gain[i] = loss + balance * difference;
    }
    int lowest = 0;
    for (int i = 1; i < seen_lanes + 4; i++)
        if (gain[i] < gain[lowest])
            lowest = i;
    EXPECT_EQ(seen_best(seen, 40, 12, was, tries, seen_lanes + 4, balance), gain[lowest] < -seen_least_gain ? lowest : -1);
}

}  // namespace
