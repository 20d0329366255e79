// Pictures made into pages: PNG and JPEG files read into sRGB pixels, scaled
// into the page's 80 x 25 cells of font-sized pixels in linear light, and
// matched cell by cell with a glyph of the font and two of the 16 colours.
//
// The readers are plain functions from the bytes of a whole file, as those of
// formats.h are: they never read past size, refuse a picture of more than
// max_pixels from its header before decoding any of it, and end in a picture
// (result_ok) or a reason (result_bad, with the reason in *error) for any
// input at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cell.h"
#include "font.h"
#include "result.h"

// A picture as 8-bit sRGB, 3 bytes a pixel, row after row from the top.
struct tpicture {
    int width;
    int height;
    std::vector<unsigned char> rgb;
    std::vector<std::string> warnings;  // what was damaged but read past
};

// 64 Mpixel, 8192 x 8192: room for any photograph, and a bound on the
// memory (192 MiB of pixels) and time a hostile header can ask for.
constexpr uint64_t picture_max_pixels = uint64_t(64) << 20;

// --- readers (picture_png.cpp, picture_jpeg.cpp) ------------------------------------

// Any PNG: every colour type and bit depth, palettes, transparency,
// interlacing, gamma. What is transparent is composited over background
// (0xRRGGBB) in linear light; 16-bit files without gamma are taken as sRGB.
int png_read(const unsigned char* data, size_t size, uint32_t background, tpicture& picture, std::string* error,
              uint64_t max_pixels = picture_max_pixels);
// Any JPEG of libjpeg's: baseline, progressive, grey, CMYK; turned upright by
// its EXIF orientation. With least_width and least_height, the picture may
// come out scaled down by 2, 4 or 8 as long as it stays at least that size
// (far less memory and time for a large one). Its scans are bounded (fewer
// in a larger picture) and so is what libjpeg may allocate. Where the
// program was built without libjpeg, it refuses every file and says so.
int jpeg_read(const unsigned char* data, size_t size, tpicture& picture, std::string* error,
               uint64_t max_pixels = picture_max_pixels, int least_width = 0, int least_height = 0);
// The picture's size alone, read from its header (the JPEG's turned upright
// as jpeg_read turns it): no pixel decoded, picture.rgb left empty.
int png_read_size(const unsigned char* data, size_t size, tpicture& picture, std::string* error);
int jpeg_read_size(const unsigned char* data, size_t size, tpicture& picture, std::string* error);

// --- EXIF orientation (picture_exif.cpp) ----------------------------------------

// The orientation (1..8) an EXIF block ("Exif\0\0" and a TIFF structure, as
// a JPEG's APP1 marker holds it) gives its picture; 1, upright, when it
// gives none or cannot be read.
int exif_orientation(const unsigned char* data, size_t size);
// Turns and mirrors a picture stored in orientation (1..8) so that it stands
// upright; 5 to 8 swap its width and height.
void picture_orient(tpicture& picture, int orientation);

// --- colour (picture_color.cpp) -------------------------------------------------

// Light as it adds up: linear RGB, 0..1 a channel.
float srgb_to_linear(unsigned char v);
unsigned char linear_to_srgb(float v);
// Axes of perceived colour around the colour rgb (linear): lightness,
// chroma, hue, scaled so that a small difference d in linear RGB has a
// CIEDE2000 difference close to |axes d|.
void color_axes(const float rgb[3], float axes[3][3]);

// --- scaling (picture_scale.cpp) -------------------------------------------------

// Linear RGB, 3 floats a pixel, row after row.
struct timage {
    int width;
    int height;
    std::vector<float> rgb;
};

// The picture in width x height pixels of linear light, each the average of
// the picture under it: stretched over all of them, or with letterbox whole
// and in its own proportions, centred on background (0xRRGGBB). A picture of
// just that size comes out pixel for pixel.
void picture_scale(const tpicture& picture, int width, int height, bool letterbox, uint32_t background, timage& image);

// --- the matcher (picture_match.cpp) --------------------------------------------

enum tdither {
    dither_none,       // each cell on its own
    dither_ordered,    // each cell on its own, the picture nudged by a fixed pattern of cells
    dither_diffusion,  // what a cell gets wrong, its neighbours make up for
};

enum tglyph_set {
    glyphs_blocks,  // blank, full and half blocks
    glyphs_shades,  // and the three shades
    glyphs_all,     // every glyph that every format holds
};

struct tmatch {
    tdither dither;
    tglyph_set glyphs;
    bool ice;         // backgrounds 8..15 too
    int threads = 0;  // 0: one for each processor; the page is the same for any number
};

// The page that looks most like image (80 * font.width by 25 * font.height
// pixels) drawn with font, both up close (each pixel's CIELAB difference:
// flat cells where the picture is smooth, glyphs where it has their
// strokes) and from a little away (the cells' colours mixed in linear
// light; with diffusion, the blurred look's SSIM and CIEDE2000 too): for
// each cell a glyph the font has and two colours.
void picture_match(const timage& image, const tfont& font, const tmatch& how, tpage& page);
