// PNG pictures of pages, drawn with a console font (draw.cpp), written by
// libpng as 16-colour palette images.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "colors.h"
#include "font.h"

int png_write(const tpage& page, const tfont& font, int cell_width, std::string& png, std::string* error)
{
    int cw = cell_width > 0 ? cell_width : font.width;
    // A cell_width of 0 or less takes the font's own width. The one other width let through is 9
    // for a font 8 wide.
    if (cw != font.width && !(cw == 9 && font.width == 8)) {
        *error = "a cell width of 9 needs a font 8 pixels wide";
        return result_bad;
    }
    int width = screenw * cw, height = screenh * font.height;
    std::vector<unsigned char> image;
    page_draw(page, font, cw, image);
    unsigned char colormap[16 * 3];
    // Each colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop
    // the bits above.
    for (int c = 0; c < 16; c++) {
        colormap[3 * c] = static_cast<unsigned char>(color_rgb[c] >> 16);
        colormap[3 * c + 1] = static_cast<unsigned char>(color_rgb[c] >> 8);
        colormap[3 * c + 2] = static_cast<unsigned char>(color_rgb[c]);
    }
    png_image info;
    // libpng requires the opaque pointer to be null before the first call, and zeroing also clears
    // the flags.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(width);
    info.height = static_cast<png_uint_32>(height);
    info.format = PNG_FORMAT_RGB_COLORMAP;
    info.colormap_entries = 16;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size. The row stride of 0 means rows packed
    // without gaps, one palette index per pixel.
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.data(), 0, colormap)) {
        *error = std::string("libpng: ") + info.message;
        return result_bad;
    }
    png.assign(size, '\0');
    if (!png_image_write_to_memory(&info, png.data(), &size, 0, image.data(), 0, colormap)) {
        *error = std::string("libpng: ") + info.message;
        png_image_free(&info);
        return result_bad;
    }
    // size now holds the bytes really written, so anything beyond them is cut off.
    png.resize(size);
    return result_ok;
}
