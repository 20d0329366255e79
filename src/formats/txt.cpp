// UTF-8 text with SGR colours, as terminals show it: written by the module
// that shows cells on terminals, read through the canvas with the glyphs
// taken back from their Unicode characters.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "canvas.h"
#include "cp437.h"
#include "sgr.h"

namespace {

constexpr unsigned char unknown_glyph = '?';

// The glyph of Unicode character u, or -1; a blank is 32 (glyph 0 also shows as one).
int glyph_of(char32_t u)
{
    using tentry = std::pair<char32_t, int>;
    static const std::array<tentry, 255> table = [] {
        std::array<tentry, 255> t;
        for (int b = 1; b < 256; b++)
            t[static_cast<size_t>(b - 1)] = {cp437_unicode[b], b};
        std::sort(t.begin(), t.end());
        return t;
    }();
    auto it = std::lower_bound(table.begin(), table.end(), tentry{u, 0});
    return it != table.end() && it->first == u ? it->second : -1;
}

}  // namespace

size_t utf8_char(const unsigned char* data, size_t size, size_t at, char32_t* u)
{
    unsigned char b = data[at];
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    *u = 0xFFFD;
    if (len == 0)
        return 1;
    char32_t v = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        if (at + static_cast<size_t>(k) >= size || (data[at + static_cast<size_t>(k)] & 0xC0) != 0x80)
            return static_cast<size_t>(k);
        v = (v << 6) | (data[at + static_cast<size_t>(k)] & 0x3F);
    }
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v >= least[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
        *u = v;
    return static_cast<size_t>(len);
}

std::string page_show(const tpage& page, sgr_mode mode)
{
    con_cell cells[con_h][con_w];
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            cells[y][x] = con_cell{page[y][x].sym, static_cast<uint16_t>(page[y][x].attr & 0xFF)};
    return sgr_page(cells, mode);
}

std::string txt_write(const tpage& page, bool color)
{
    return page_show(page, sgr_mode{color, true});
}

bool txt_read(const unsigned char* data, size_t size, tart& art)
{
    art = tart{};
    tcanvas c;
    canvas_start(c, art, screenw);
    int unknown = 0;
    size_t at = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        at = 3;  // a byte order mark
    while (at < size) {
        unsigned char b = data[at];
        if (b == 27) {
            at = canvas_escape(c, data, size, at);
            continue;
        }
        if (b < 32 || b == 127) {
            if (b == '\r')
                canvas_cr(c);
            else if (b == '\n')
                canvas_lf(c);
            else if (b == '\t')
                for (int n = 8 - c.x % 8; n > 0 && c.x < c.width - 1; n--)
                    c.x++;
            at++;
            continue;
        }
        char32_t u;
        at += utf8_char(data, size, at, &u);
        int g = glyph_of(u);
        if (g < 0) {
            g = unknown_glyph;
            unknown++;
        }
        canvas_glyph(c, static_cast<unsigned char>(g));
    }
    canvas_end(c);
    if (unknown > 0)
        art.warnings.push_back(std::to_string(unknown) + " characters have no code page 437 glyph; they became '?'");
    return true;
}
