// Animated GIFs of a run's screens: each screen drawn as a page is drawn as a
// picture (font.h), a frame wherever one changes what is shown, holding
// only the rectangle that changed, its unchanged pixels transparent where a
// colour is free for it. Frames are timed by the run's clock, to the GIF's
// hundredths of a second: each starts within 5 ms of its screen's time,
// with no drift over the run. A screen shown for less than 2 hundredths,
// which browsers would hold for a tenth of a second, is not a frame of its
// own: the one after it draws it too. The frames go to an encoder
// (gif_frame.h).
#pragma once

#include <vector>

#include "cell.h"
#include "font.h"
#include "gif_frame.h"

// The part of the run written: screens from from on (the one shown then
// first), up to to; pauses longer than idle (all in ms) are shortened to it.
struct tgif_part {
    long long from;
    long long to;
    long long idle;
};
constexpr long long gif_never = 1LL << 60;  // to and idle when there is no bound

// Pixels of a row of the picture, [from, to).
struct tsegment {
    int y, from, to;
};

struct gif_writer {
    const tfont* font;
    tgif_part part;
    int width, height;                 // of the picture
    tsym cells[screenh][screenw];      // the screen last given
    bool held;                         // cells holds a screen from before the part
    bool started;                      // a frame is being made,
    long long clock;                   // from the run's time of its screen
    long long at;                      // and its time in the GIF, in ms
    std::vector<unsigned char> shown;  // the picture of the last screen
    std::vector<unsigned char> base;   // the picture before the frame being made,
    bool based;                        // once there is one
    bool dirty[screenh][screenw];      // cells that may differ between the two,
    int dirty_cells[screenh][2];       // from and to in each row (empty: none)
    bool waits;                        // a frame made before waits for its delay:
    long long waiting_at;              // from its time in the GIF
    tgif_frame waiting;                // to the next frame's
    tgif_frame frame;                  // the frame made, for the encoder
    tgif_frame next;                   // the frame to wait next
    std::vector<int> changes;          // cells of the last screen that change the picture,
    std::vector<unsigned char> drawn;  // and their pixels
    std::vector<tsegment> segments;    // the spans of the frame being made, in the picture
    bool ending;                       // the run has ended,
    long long end_at;                  // at this time in the GIF
    long long frames;                  // made so far
};

// Starts a writer of frames drawn with font (8 x 16 pixels a cell, say),
// which stays the caller's.
void gif_start(gif_writer& g, const tfont& font, const tgif_part& part);
// The screen cells, shown from ms on. True when a frame is made, which is
// then in g.frame for the encoder.
bool gif_screen(gif_writer& g, long long ms, const tsym cells[][screenw]);
// The end of the run at ms, where the last frames are made: one a call into
// g.frame (true) until there is none left (false). A part that held no
// screen at all makes none (g.frames stays 0).
bool gif_end(gif_writer& g, long long ms);
