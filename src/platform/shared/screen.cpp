// The console screen buffer. The system changes it at once, as it would a
// console; backends present it when the program is about to block.
#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


screen_state screen;

static constexpr int screen_cells = screenw * screenh;

void screen_changed()
{
    screen.version++;
}

// Glyph 32 in attribute 7 everywhere, the cursor at (0, 0).
static void blank_screen()
{
    // A blank made whole, padding and all, is copied as one word a cell,
    // which the compiler makes a few vector stores.
    static const tsym blank = [] {
        tsym b;
        std::memset(&b, 0, sizeof b);
        b.sym = 32;
        b.attr = 7;
        return b;
    }();
    std::fill_n(&screen.cells[0][0], screenw * screenh, blank);
    screen.cursor = 0;
}

void screen_reset()
{
    blank_screen();
    screen.attr = 7;
    screen.cursor_size = 25;
    screen.cursor_visible = true;
    screen.title[0] = 0;
    screen_changed();
}

int screen_cursor_cell()
{
    return screen.cursor < screen_cells ? screen.cursor : screen_cells - 1;
}

void con_goto(int x, int y)
{
    // The buffer is exactly 80 x 25: like a console's, it refuses a cursor
    // position outside itself and the cursor stays where it was.
    if (x < 0 || x >= screenw || y < 0 || y >= screenh)
        return;
    screen.cursor = y * screenw + x;
    screen_changed();
}

void con_attr(int attr)
{
    screen.attr = attr;
}

void con_cursor(int size, bool visible)
{
    screen.cursor_size = size;
    screen.cursor_visible = visible;
    screen_changed();
}

int con_where()
{
    return screen.cursor;
}

void con_write(const char* bytes, int n)
{
    // A row at a time, so that no cell costs a division; the text stops at
    // the end of the buffer.
    const int32_t attr = screen.attr & 0xFFFF;
    int i = 0;
    while (i < n && screen.cursor < screen_cells) {
        tsym* row = screen.cells[screen.cursor / screenw];
        const int x = screen.cursor % screenw;
        const int run = n - i < screenw - x ? n - i : screenw - x;
        // Field by field: a cell's padding stays the zeros the screen was
        // made with, so that whole rows compare as bytes (the cast writer).
        for (int k = 0; k < run; k++) {
            row[x + k].sym = static_cast<unsigned char>(bytes[i + k]);
            row[x + k].attr = attr;
        }
        i += run;
        screen.cursor += run;
    }
    screen_changed();
}

void con_block(const tsym* cells, con_rect r)
{
    int left = r.left < 0 ? 0 : r.left;
    int top = r.top < 0 ? 0 : r.top;
    int right = r.right >= screenw ? screenw - 1 : r.right;
    int bottom = r.bottom >= screenh ? screenh - 1 : r.bottom;
    // The source is an 80 x 25 buffer read from its origin: it clips too.
    if (right > r.left + screenw - 1)
        right = r.left + screenw - 1;
    if (bottom > r.top + screenh - 1)
        bottom = r.top + screenh - 1;
    // The console's cell keeps the low 16 bits of an attribute. A cell is
    // copied as one 64-bit word (cell.h) and masked, which the compiler makes
    // a few vector instructions a row; the mask is made from a cell whose
    // padding is zero, so it fits either byte order and clears the padding too.
    tsym keep;
    std::memset(&keep, 0, sizeof keep);
    keep.sym = 0xFF;
    keep.attr = 0xFFFF;
    uint64_t mask;
    std::memcpy(&mask, &keep, sizeof mask);
    for (int y = top; y <= bottom; y++) {
        const tsym* src = cells + (y - r.top) * screenw + (left - r.left);
        tsym* dst = screen.cells[y] + left;
        for (int x = 0; x <= right - left; x++) {
            uint64_t word;
            std::memcpy(&word, src + x, sizeof word);
            word &= mask;
            std::memcpy(dst + x, &word, sizeof word);
        }
    }
    screen_changed();
}

void con_title(const char* title)
{
    std::snprintf(screen.title, sizeof screen.title, "%s", title);
    screen_changed();
}

void con_clear()
{
    blank_screen();
    screen_changed();
}


