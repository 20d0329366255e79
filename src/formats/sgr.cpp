/*
 * Appends glyphs and escape sequences to a string, while sgr_state carries the last colour and
 * cursor position between calls so that repeats are left out. A value of -1 there means unknown,
 * which makes the next colour or move go out in full.
 */
#include "sgr.h"

#include <cstdio>

#include "colors.h"
#include "cp437.h"
#include "sgr_cursor.h"

namespace {

int fg_code(int attr)
{
    int t = color_terminal(attr & 0xF);
    // Colours from 8 up use the bright range: 9 gives 90 + 9 - 8 = 91.
    return t < 8 ? 30 + t : 90 + t - 8;
}

int bg_code(int attr)
{
    int t = color_terminal((attr >> 4) & 0xF);
    return t < 8 ? 40 + t : 100 + t - 8;
}

}  // namespace

sgr_state sgr_start(sgr_mode mode)
{
    return sgr_state{mode, -1, -1, -1};
}

void sgr_glyph(std::string& out, bool utf8, unsigned char g)
{
    if (!utf8) {
        out += cp437_ascii[g];
        return;
    }
    char u[3];
    out.append(u, static_cast<size_t>(cp437_utf8(g, u)));
}

void sgr_color(std::string& out, sgr_state& s, int attr)
{
    if (!s.mode.color)
        return;
    attr &= 0xFF;
    // From 0x07 to 0x17 the XOR is 0x10, so only the background is sent.
    int changed = s.attr < 0 ? 0xFF : s.attr ^ attr;
    char code[16];
    int n = 0;
    if ((changed & 0x0F) && (changed & 0xF0))
        n = std::snprintf(code, sizeof code, "\033[%d;%dm", fg_code(attr), bg_code(attr));
    else if (changed & 0x0F)
        n = std::snprintf(code, sizeof code, "\033[%dm", fg_code(attr));
    else if (changed & 0xF0)
        n = std::snprintf(code, sizeof code, "\033[%dm", bg_code(attr));
    // With nothing changed n is still 0, so the unset buffer adds nothing.
    out.append(code, static_cast<size_t>(n));
    s.attr = attr;
}

void sgr_reset(std::string& out, sgr_state& s)
{
    if (s.mode.color && s.attr >= 0)
        out += "\033[0m";
    s.attr = -1;
}

void sgr_goto(std::string& out, sgr_state& s, int x, int y)
{
    if (s.x == x && s.y == y)
        return;
    char code[16];
    // Terminal positions count from 1, row first.
    int n = std::snprintf(code, sizeof code, "\033[%d;%dH", y + 1, x + 1);
    out.append(code, static_cast<size_t>(n));
    s.x = x;
    s.y = y;
}

std::string sgr_page(const tsym cells[][screenw], sgr_mode mode)
{
    std::string out;
    out.reserve(screenh * (screenw * 4 + 8));
    sgr_state s = sgr_start(mode);
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++)
            sgr_put_cell(out, s, cells[y][x]);
        // Resetting before the newline keeps a background from running into the next line.
        sgr_reset(out, s);
        out += '\n';
    }
    return out;
}
