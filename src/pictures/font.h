// Console fonts and pages drawn with them: the PSF fonts that PNG pictures of
// pages are drawn with (psf.cpp), and the page as a PNG picture (png.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cell.h"


// The 256 code page 437 glyphs of a font, as rows of pixels, bit 7 of
// each row's first byte leftmost.
struct tfont {
    int width;   // 1..32
    int height;  // 1..64
    int row_bytes;
    std::vector<unsigned char> glyphs;  // 256 * height * row_bytes
    bool have[256];                     // false: the font has no such glyph
};

// Reads a PSF font (version 1 or 2, gzip-compressed or not) and picks its
// glyph for each code page 437 character: by its Unicode table when it has
// one, by position otherwise. False with the reason in *error.
bool psf_read(const unsigned char* data, size_t size, tfont& font, std::string* error);
// Takes from extra the glyphs font lacks, when both have the same size.
void font_merge(tfont& font, const tfont& extra);
// The 8 x 16 VGA font built in, with every glyph (font_vga.cpp): what pages
// are drawn and pictures matched with unless a font is named.
const tfont& font_vga();

// The page as a PNG of cells font.width (or cell_width, 9 for the VGA's
// column 9 rule) by font.height pixels. False with the reason in *error.
bool png_write(const tpage& page, const tfont& font, int cell_width, std::string& png, std::string* error);
