// UTF-8 text with SGR colours, as terminals show it: written by the module
// that shows cells on terminals, read through the canvas with the glyphs
// taken back from their Unicode characters.
#include <string>

#include "canvas.h"
#include "cp437.h"
#include "sgr.h"
#include "utf8.h"

namespace {

constexpr unsigned char unknown_glyph = '?';

}  // namespace

std::string page_show(const tpage& page, sgr_mode mode)
{
    return sgr_page(page, mode);
}

std::string txt_write(const tpage& page, bool color)
{
    return page_show(page, sgr_mode{color, true});
}

int txt_read(const unsigned char* data, size_t size, tart& art)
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
        int g = cp437_from_unicode(u);
        if (g < 0) {
            g = unknown_glyph;
            unknown++;
        }
        canvas_glyph(c, static_cast<unsigned char>(g));
    }
    canvas_end(c);
    if (unknown > 0)
        art.warnings.push_back(std::to_string(unknown) + " characters have no code page 437 glyph; they became '?'");
    return result_ok;
}
