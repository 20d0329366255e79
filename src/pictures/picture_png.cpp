// PNG pictures read by libpng's simplified interface, which takes every
// colour type, depth and interlacing to 8-bit sRGB and composites in linear
// light; its chunk limits (8 MB a chunk, 1000 ancillary chunks) bound what
// text and profile chunks can unpack to. Chunks are measured against the
// file first: some versions of libpng allocate what a chunk's length says
// before reading it (2 GB for a lying eXIf chunk).
#include <png.h>

#include <cstring>
#include <string>

#include "picture.h"

namespace {

int refuse(png_image& image, std::string* error, const std::string& why)
{
    png_image_free(&image);
    *error = why;
    return result_bad;
}

// libpng's message, in the words of the rest of the program where it has a
// common one.
std::string reason(const png_image& image)
{
    std::string m = image.message;
    if (m.find("Not a PNG file") != std::string::npos || m.find("invalid argument") != std::string::npos)
        return "not a PNG picture";
    if (m.find("read beyond end of data") != std::string::npos || m.find("Not enough image data") != std::string::npos)
        return "the file ends inside the picture";
    return "a damaged PNG picture (libpng: " + m + ")";
}

uint32_t get32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Whether every chunk up to the end (IEND) or the first one cut off lies
// within the file; size > 8, the signature checked.
bool chunks_fit(const unsigned char* data, size_t size)
{
    for (size_t at = 8; size - at >= 8;) {
        uint32_t length = get32(data + at);
        if (length > 0x7FFFFFFFu || size - at - 8 < size_t(length) + 4)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += size_t(length) + 12;
    }
    return true;  // cut between chunks: libpng says so
}

// The PNG's header read into image (which png_image_free then frees): a
// result, with the reason in *error and image freed.
int begin(const unsigned char* data, size_t size, png_image& image, std::string* error)
{
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, data, size) ? result_ok : refuse(image, error, reason(image));
}

int not_png(std::string* error)
{
    *error = "not a PNG picture";
    return result_bad;
}

}  // namespace

int png_read(const unsigned char* data, size_t size, uint32_t background, tpicture& picture, std::string* error,
              uint64_t max_pixels)
{
    picture = tpicture{};
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return not_png(error);
    if (!chunks_fit(data, size)) {
        *error = "the file ends inside the picture";
        return result_bad;
    }
    png_image image;
    if (int failed = begin(data, size, image, error))
        return failed;
    uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels > max_pixels)
        return refuse(image, error,
                      std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels: more than " +
                          std::to_string(max_pixels >> 20) + " Mpixel, the most a picture may have");
    image.format = PNG_FORMAT_RGB;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // as browsers take them
    png_color under = {static_cast<png_byte>(background >> 16), static_cast<png_byte>(background >> 8),
                       static_cast<png_byte>(background)};
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(static_cast<size_t>(pixels) * 3);
    if (!png_image_finish_read(&image, &under, picture.rgb.data(), 0, nullptr)) {
        std::string why = reason(image);
        picture = tpicture{};
        return refuse(image, error, why);
    }
    png_image_free(&image);
    return result_ok;
}

int png_read_size(const unsigned char* data, size_t size, tpicture& picture, std::string* error)
{
    picture = tpicture{};
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return not_png(error);
    png_image image;
    if (int failed = begin(data, size, image, error))
        return failed;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    png_image_free(&image);
    return result_ok;
}
