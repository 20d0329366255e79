// Pages drawn with a console font as colour indices: what PNG pictures and
// the frames of GIFs are made of, so that both show a page alike.
#include <vector>

#include "font.h"

namespace {

// The VGA draws a 9th column for the line-drawing glyphs as a copy of the
// 8th, so their lines join; every other glyph has it blank.
bool ninth_column(unsigned char g)
{
    return g >= 192 && g <= 223;
}

}  // namespace

void cell_draw(const tsym& cell, const tfont& font, int cell_width, unsigned char* out, size_t stride)
{
    const unsigned char fg = cell.attr & 0xF, bg = (cell.attr >> 4) & 0xF;
    const unsigned char* row = &font.glyphs[static_cast<size_t>(cell.sym) * font.height * font.row_bytes];
    const bool ninth = cell_width > font.width && ninth_column(cell.sym);
    const int last = font.width - 1;
    for (int y = 0; y < font.height; y++, row += font.row_bytes, out += stride) {
        for (int x = 0; x < font.width; x++)
            out[x] = row[x >> 3] & (0x80 >> (x & 7)) ? fg : bg;
        if (cell_width > font.width)
            out[font.width] = ninth && (row[last >> 3] & (0x80 >> (last & 7))) ? fg : bg;
    }
}

void page_draw(const tpage& page, const tfont& font, int cell_width, std::vector<unsigned char>& image)
{
    const size_t width = static_cast<size_t>(screenw) * cell_width;
    image.resize(width * screenh * font.height);
    for (int cy = 0; cy < screenh; cy++)
        for (int cx = 0; cx < screenw; cx++)
            cell_draw(page[cy][cx], font, cell_width, &image[cy * font.height * width + cx * cell_width], width);
}
