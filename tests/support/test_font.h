// An 8 x 16 console font made in code, for the matcher's tests and
// benchmark: no console font need be installed.
#pragma once

#include <cstdint>

#include "font.h"

// An 8 x 16 font: the blank, the blocks and shades as the VGA draws them,
// and for every other glyph a pattern of its own (a few rows and columns
// lit, by a small generator seeded with the glyph).
inline tfont test_font()
{
    tfont f;
    f.width = 8;
    f.height = 16;
    f.row_bytes = 1;
    f.glyphs.assign(256 * 16, 0);
    for (int g = 0; g < 256; g++) {
        f.have[g] = true;
        unsigned char* rows = &f.glyphs[static_cast<size_t>(g) * 16];
        uint32_t seed = 2654435761u * static_cast<uint32_t>(g + 1);
        for (int y = 0; y < 16; y++) {
            unsigned char v = 0;
            switch (g) {
            case 0: case 32: case 255: v = 0; break;
            case 219: v = 0xFF; break;
            case 220: v = y >= 8 ? 0xFF : 0; break;
            case 223: v = y < 8 ? 0xFF : 0; break;
            case 221: v = 0xF0; break;
            case 222: v = 0x0F; break;
            case 176: v = y % 4 == 0 ? 0x88 : y % 4 == 2 ? 0x22 : 0; break;
            case 177: v = y % 2 ? 0x55 : 0xAA; break;
            case 178: v = y % 2 ? 0xDD : 0x77; break;
            default:
                seed = seed * 1103515245u + 12345u;
                v = (y >= 3 && y < 13) ? static_cast<unsigned char>(seed >> 16) & 0x7E : 0;
            }
            rows[y] = v;
        }
    }
    return f;
}

