/*
 * Plays glyphs, line breaks and escape sequences onto a blank page, as a terminal of a given width
 * would. canvas_start comes first, since it ties the canvas to the art; the caller then feeds
 * bytes through the glyph, CR, LF and escape functions, and canvas_end turns the furthest glyph
 * drawn into a height and cut counts. They share one tcanvas, whose cursor may leave the page:
 * glyphs out there are not stored but still count towards the size. Escape sequences are parsed
 * into numbers, which then move the cursor, erase cells or set the colours of later glyphs.
 */
#include "canvas.h"

#include <algorithm>

#include "colors.h"

namespace {

// Rows and columns beyond these are where the art ends anyway; they keep
// every coordinate far from overflowing.
constexpr int far_row = 1 << 24;
constexpr int max_params = 16;
// Larger numbers stop here, which keeps both the parsing and the sums with a cursor position
// within int.
constexpr int max_param = 65535;

int current_attr(const tcanvas& c)
{
    int f = c.fg | (c.bold ? 8 : 0);
    int b = c.bg | (c.blink ? 8 : 0);
    // The swap takes the intensity bits along: bold 7 on 0 is 15, and reversed it gives 240.
    if (c.reverse)
        std::swap(f, b);
    return b * 16 + f;
}

// Both ends are included. Erased cells take the current colours, but max_x and max_y stay, so
// erasing does not make the art larger.
void erase(tcanvas& c, int y, int from, int to)
{
    if (y < 0 || y >= screenh)
        return;
    for (int x = std::max(from, 0); x <= to && x < screenw; x++)
        c.art->page[y][x] = tsym{32, current_attr(c)};
}

// The colour of 256-colour code n: 16 system colours, a 6 x 6 x 6 cube, 24 greys.
int color_256(int n)
{
    if (n < 16)
        return color_terminal(n);
    if (n < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        // Code 196 leaves 180, which splits into 5, 0, 0: pure red (255, 0, 0).
        return nearest_color(level[n / 36], level[n / 6 % 6], level[n % 6]);
    }
    int grey = 8 + 10 * (n - 232);
    return nearest_color(grey, grey, grey);
}

// 38 or 48 with "5;n" or "2;r;g;b" from p[i]; returns the index of its last parameter.
int extended_color(const int* p, int n, int i, int* color)
{
    if (i + 2 < n && p[i + 1] == 5) {
        if (p[i + 2] < 256)
            *color = color_256(p[i + 2]);
        // A number above 255 is still consumed, leaving the colour as it was, so that it is not
        // taken for a code of its own.
        return i + 2;
    }
    if (i + 4 < n && p[i + 1] == 2) {
        *color = nearest_color(std::min(p[i + 2], 255), std::min(p[i + 3], 255), std::min(p[i + 4], 255));
        return i + 4;
    }
    return n;  // malformed: the rest of the list means nothing
}

void select_graphic(tcanvas& c, const int* p, int n)
{
    // An empty list, as in "ESC [ m", acts as a single 0.
    static const int reset[1] = {0};
    if (n == 0) {
        p = reset;
        n = 1;
    }
    for (int i = 0; i < n; i++) {
        int v = p[i];
        if (v == 0) {
            c.fg = 7;
            c.bg = 0;
            c.bold = c.blink = c.reverse = false;
        } else if (v == 1) {
            c.bold = true;
        } else if (v == 5) {
            c.blink = true;
        } else if (v == 7) {
            c.reverse = true;
        } else if (v == 22) {
            c.bold = false;
        } else if (v == 25) {
            c.blink = false;
        } else if (v == 27) {
            c.reverse = false;
        } else if (v >= 30 && v <= 37) {
            c.fg = color_terminal(v - 30);
        } else if (v == 39) {
            c.fg = 7;
        } else if (v >= 40 && v <= 47) {
            c.bg = color_terminal(v - 40);
        } else if (v == 49) {
            c.bg = 0;
        } else if (v >= 90 && v <= 97) {
            // The intensity goes into the colour itself, so a later 22 does not take it away.
            c.fg = color_terminal(v - 90) | 8;
        } else if (v >= 100 && v <= 107) {
            c.bg = color_terminal(v - 100) | 8;
        } else if (v == 38) {
            i = extended_color(p, n, i, &c.fg);
        } else if (v == 48) {
            i = extended_color(p, n, i, &c.bg);
        }
    }
}

void move_to(tcanvas& c, int x, int y)
{
    c.x = std::clamp(x, 0, c.width - 1);
    c.y = std::clamp(y, 0, far_row);
    // An explicit move cancels the wrap that a glyph in the last column left waiting.
    c.pending = false;
}

void control(tcanvas& c, unsigned char final, const int* p, int n)
{
    int first = n > 0 ? p[0] : 0;
    // Moves treat a missing or zero parameter as 1, while J and K need the plain first, where 0
    // has its own meaning.
    int count = std::max(first, 1);
    switch (final) {
    case 'm': select_graphic(c, p, n); break;
    case 'H':
    // Positions in the sequence count from 1, row first: "5;10H" goes to x 9, y 4.
    case 'f': move_to(c, (n > 1 ? std::max(p[1], 1) : 1) - 1, count - 1); break;
    case 'A': move_to(c, c.x, c.y - count); break;
    case 'B': move_to(c, c.x, c.y + count); break;
    case 'C': move_to(c, c.x + count, c.y); break;
    case 'D': move_to(c, c.x - count, c.y); break;
    case 's':
        c.saved_x = c.x;
        c.saved_y = c.y;
        break;
    case 'u': move_to(c, c.saved_x, c.saved_y); break;
    case 'J':
        if (first == 2) {
            for (int y = 0; y < screenh; y++)
                erase(c, y, 0, screenw - 1);
            move_to(c, 0, 0);
        }
        break;
    case 'K':
        if (first == 0)
            erase(c, c.y, c.x, screenw - 1);
        else if (first == 1)
            erase(c, c.y, 0, c.x);
        else if (first == 2)
            erase(c, c.y, 0, screenw - 1);
        break;
    default: break;
    }
}

// A control sequence from after "ESC [".
size_t control_sequence(tcanvas& c, const unsigned char* data, size_t size, size_t at)
{
    int p[max_params];
    int n = 0;
    bool digits = false, odd = false;
    for (; at < size; at++) {
        unsigned char b = data[at];
        if (b >= '0' && b <= '9') {
            if (n < max_params) {
                if (!digits)
                    p[n] = 0;
                p[n] = std::min(p[n] * 10 + (b - '0'), max_param);
            }
            digits = true;
        } else if (b == ';' || b == ':') {
            // An empty parameter counts as 0: ";5H" gives 0 and 5. Past max_params the numbers are
            // counted but not stored, so control gets the smaller count.
            if (!digits && n < max_params)
                p[n] = 0;
            n++;
            digits = false;
        } else if (b >= 0x3C && b <= 0x3F) {
            odd = true;  // a private sequence, not the art's
        } else if (b >= 0x20 && b <= 0x2F) {
            odd = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (digits)
                n++;
            // An odd sequence is read to its end, so its bytes are not drawn, but it has no
            // effect.
            if (!odd)
                control(c, b, p, std::min(n, max_params));
            return at + 1;
        } else {
            // The byte is left for the caller, so a line break or a new ESC inside a broken
            // sequence still works.
            return at;  // not part of a sequence: the sequence ends before it
        }
    }
    return size;
}

// A string (OSC, DCS, ...) up to BEL or "ESC \", from after its opening.
size_t skip_string(const unsigned char* data, size_t size, size_t at)
{
    for (; at < size; at++) {
        if (data[at] == 7)
            return at + 1;
        if (data[at] == 27 && at + 1 < size && data[at + 1] == '\\')
            return at + 2;
    }
    return size;
}

}  // namespace

int nearest_color(int r, int g, int b)
{
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 16; i++) {
        long dr = r - static_cast<int>(color_rgb[i] >> 16);
        long dg = g - static_cast<int>((color_rgb[i] >> 8) & 0xFF);
        long db = b - static_cast<int>(color_rgb[i] & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        // Strictly less, so of equally near colours the lowest index wins.
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

void canvas_start(tcanvas& c, tart& art, int width)
{
    page_blank(art.page);
    c = tcanvas{};
    c.art = &art;
    // A width of at least 1 keeps the bounds in move_to in order, as std::clamp requires.
    c.width = std::max(width, 1);
    c.fg = 7;
    // With no glyph drawn, -1 makes the height 0 in canvas_end.
    c.max_x = c.max_y = -1;
}

void canvas_glyph(tcanvas& c, unsigned char g)
{
    // The wrap is put off until the next glyph, so a full row followed by CR LF moves down one
    // row, not two.
    if (c.pending) {
        c.x = 0;
        c.y = std::min(c.y + 1, far_row);
        c.pending = false;
    }
    if (c.x < screenw && c.y < screenh)
        c.art->page[c.y][c.x] = tsym{g, current_attr(c)};
    c.max_x = std::max(c.max_x, c.x);
    c.max_y = std::max(c.max_y, c.y);
    if (c.x == c.width - 1)
        c.pending = true;
    else
        c.x++;
}

void canvas_cr(tcanvas& c)
{
    c.x = 0;
    c.pending = false;
}

void canvas_lf(tcanvas& c)
{
    // LF also returns to column 0, so art with bare LF line breaks lines up.
    c.x = 0;
    c.y = std::min(c.y + 1, far_row);
    c.pending = false;
}

// Takes the index of the ESC and returns that of the first byte after the sequence, or size if the
// data ends within it.
size_t canvas_escape(tcanvas& c, const unsigned char* data, size_t size, size_t at)
{
    at++;
    if (at >= size)
        return size;
    unsigned char b = data[at++];
    if (b == '[')
        return control_sequence(c, data, size, at);
    if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_')
        return skip_string(data, size, at);
    while (b >= 0x20 && b <= 0x2F && at < size)  // intermediates, then a final byte
        b = data[at++];
    return at;
}

void canvas_end(tcanvas& c)
{
    tart& art = *c.art;
    art.width = c.width;
    art.height = c.max_y + 1;
    // Cuts follow the glyphs drawn, not the declared width: a 160-column canvas drawn up to x 99
    // loses 20 columns.
    art.cut_columns = std::max(c.max_x + 1 - screenw, 0);
    art.cut_rows = std::max(c.max_y + 1 - screenh, 0);
}
