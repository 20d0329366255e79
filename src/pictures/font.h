// Console fonts and pages drawn with them: the PSF fonts that pictures of
// pages are drawn with (psf.cpp), the built-in one (font_vga.cpp) filling
// in what a named one lacks (font_find.cpp), a page drawn as colour indices (draw.cpp), and the page
// as a PNG picture (png.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cell.h"
#include "result.h"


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
// one, by position otherwise. A result: result_ok, or result_bad with the
// reason in *error.
int psf_read(const unsigned char* data, size_t size, tfont& font, std::string* error);
// Takes from extra the glyphs font lacks, when both have the same size.
void font_merge(tfont& font, const tfont& extra);
// The 8 x 16 VGA font built in, with every glyph (font_vga.cpp): what pages
// are drawn and pictures matched with unless a font is named.
const tfont& font_vga();

// The PSF font in the file at path; result_ok, or why not with the reason
// in *error.
int font_load(const std::string& path, tfont& font, std::string* error);
// The font that pages are drawn with unless another is named: the built-in
// one. With given, font is one already loaded, and the built-in one fills in
// the glyphs it lacks (where it is 8 x 16 too).
void font_defaults(tfont& font, bool given);
// What to say of the glyphs font lacks (drawn blank): "" when it has all.
std::string font_lacking(const tfont& font);

// Draws cell at out, the top-left of cell_width (font.width, or 9 for a font
// 8 pixels wide: the VGA's column 9 rule) by font.height pixels of an image
// of colour indices stride bytes a row: the glyph's pixels in the
// attribute's foreground, the others in its background (its low 8 bits).
void cell_draw(const tsym& cell, const tfont& font, int cell_width, unsigned char* out, size_t stride);
// The page drawn so, as screenw * cell_width by screenh * font.height
// colour indices, row after row.
void page_draw(const tpage& page, const tfont& font, int cell_width, std::vector<unsigned char>& image);

// The page as a PNG of cells font.width (or cell_width, 9 for the VGA's
// column 9 rule) by font.height pixels. A result: result_ok, or result_bad
// with the reason in *error.
int png_write(const tpage& page, const tfont& font, int cell_width, std::string& png, std::string* error);
