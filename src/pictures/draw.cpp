// Pages drawn with a console font as colour indices: what PNG pictures and
// the frames of GIFs are made of, so that both show a page alike.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "font.h"

namespace {

// The VGA draws a 9th column for the line-drawing glyphs as a copy of the
// 8th, so their lines join; every other glyph has it blank.
bool ninth_column(unsigned char g)
{
    return g >= 192 && g <= 223;
}

// Each byte of a glyph's row as 8 pixels, bit 7 first: 0xFF where it is
// lit, 0 where not, in the order of the bytes in memory. A GIF's frames
// draw a cell for every change of the screen, so a row is drawn at once.
constexpr std::array<uint64_t, 256> row_masks()
{
    std::array<uint64_t, 256> masks{};
    for (int b = 0; b < 256; b++) {
        std::array<unsigned char, 8> pixels{};
        for (int x = 0; x < 8; x++)
            pixels[x] = b & (0x80 >> x) ? 0xFF : 0;
        masks[b] = std::bit_cast<uint64_t>(pixels);
    }
    return masks;
}
constexpr std::array<uint64_t, 256> masks = row_masks();

}  // namespace

void cell_draw(const tsym& cell, const tfont& font, int cell_width, unsigned char* out, size_t stride)
{
    const unsigned char fg = cell.attr & 0xF, bg = (cell.attr >> 4) & 0xF;
    const uint64_t fgs = 0x0101010101010101ull * fg, bgs = 0x0101010101010101ull * bg;
    const unsigned char* row = &font.glyphs[static_cast<size_t>(cell.sym) * font.height * font.row_bytes];
    const bool ninth = cell_width > font.width && ninth_column(cell.sym);
    const int last = font.width - 1;
    for (int y = 0; y < font.height; y++, row += font.row_bytes, out += stride) {
        for (int b = 0; b < font.row_bytes; b++) {
            const uint64_t m = masks[row[b]];
            const uint64_t pixels = (fgs & m) | (bgs & ~m);
            if (font.width - 8 * b >= 8)
                std::memcpy(out + 8 * b, &pixels, 8);
            else
                std::memcpy(out + 8 * b, &pixels, static_cast<size_t>(font.width - 8 * b));
        }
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
