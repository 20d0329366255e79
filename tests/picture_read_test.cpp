// Pictures read: PNG of every colour type and depth, palettes and
// transparency, interlaced, alpha composited in linear light; damaged and
// hostile files refused with a reason, the largest before any decoding;
// EXIF orientations undone; pictures scaled onto the page's pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"

namespace {

// A PNG written by libpng from rows of samples (each 0..2^depth - 1, in
// the colour type's channels), optionally with a palette, transparency, gamma.
struct tpng_fixture {
    int width, height, color_type, depth;
    std::vector<std::vector<unsigned>> rows;  // samples, channel after channel
    bool interlace = false;
    std::vector<png_color> palette = {};
    std::vector<png_byte> palette_alpha = {};
    bool srgb_gamma = true;
};

std::string png_bytes(const tpng_fixture& s)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return "";
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.color_type,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.palette_alpha.empty())
        png_set_tRNS(png, info, s.palette_alpha.data(), static_cast<int>(s.palette_alpha.size()), nullptr);
    if (s.srgb_gamma)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // Samples packed big-endian, as PNG stores them.
    std::vector<std::vector<png_byte>> packed;
    for (const auto& row : s.rows) {
        std::vector<png_byte> bytes((row.size() * s.depth + 7) / 8, 0);
        for (size_t i = 0; i < row.size(); i++) {
            if (s.depth == 16) {
                bytes[2 * i] = static_cast<png_byte>(row[i] >> 8);
                bytes[2 * i + 1] = static_cast<png_byte>(row[i]);
            } else {
                size_t bit = i * s.depth;
                bytes[bit / 8] |= static_cast<png_byte>(row[i] << (8 - s.depth - bit % 8));
            }
        }
        packed.push_back(bytes);
    }
    std::vector<png_bytep> pointers;
    for (auto& p : packed)
        pointers.push_back(p.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool read_png(const std::string& file, tpicture& picture, std::string* error, uint32_t background = 0,
              uint64_t max_pixels = picture_max_pixels)
{
    return png_read(reinterpret_cast<const unsigned char*>(file.data()), file.size(), background, picture, error,
                    max_pixels) == result_ok;
}

std::vector<int> pixel(const tpicture& p, int x, int y)
{
    const unsigned char* v = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    return {v[0], v[1], v[2]};
}

TEST(PictureRead, EveryPngColourTypeAndDepthGivesItsColours)
{
    // Two pixels per fixture: the darkest and the brightest sample, or for
    // palettes the first and last entry; 8-bit colour after them.
    struct tcase {
        const char* what;
        int color_type, depth;
        std::vector<unsigned> row;  // two pixels' samples
        std::vector<int> first, second;
    } cases[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, {0, 1}, {0, 0, 0}, {255, 255, 255}},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, {1, 2}, {85, 85, 85}, {170, 170, 170}},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, {3, 15}, {51, 51, 51}, {255, 255, 255}},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {7, 7, 7}, {200, 200, 200}},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, {0x8080, 0xFFFF}, {128, 128, 128}, {255, 255, 255}},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 255, 255, 0}, {90, 90, 90}, {0, 0, 0}},
        {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x5A5A, 0xFFFF, 0, 0}, {90, 90, 90}, {0, 0, 0}},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 250, 128, 0}, {10, 20, 30}, {250, 128, 0}},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, {0x0A0A, 0x1414, 0x1E1E, 0xFAFA, 0x8080, 0}, {10, 20, 30}, {250, 128, 0}},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 255, 250, 128, 0, 0}, {10, 20, 30}, {0, 0, 0}},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x0A0A, 0x1414, 0x1E1E, 0xFFFF, 1, 2, 3, 0}, {10, 20, 30}, {0, 0, 0}},
    };
    for (const tcase& c : cases)
        for (bool interlace : {false, true}) {
            tpng_fixture s{2, 1, c.color_type, c.depth, {c.row}};
            s.interlace = interlace;
            tpicture p;
            std::string error;
            ASSERT_TRUE(read_png(png_bytes(s), p, &error)) << c.what << ": " << error;
            ASSERT_EQ(p.width, 2);
            ASSERT_EQ(p.height, 1);
            EXPECT_EQ(pixel(p, 0, 0), c.first) << c.what << (interlace ? ", interlaced" : "");
            EXPECT_EQ(pixel(p, 1, 0), c.second) << c.what << (interlace ? ", interlaced" : "");
        }
    for (int depth : {1, 2, 4, 8}) {
        int entries = 1 << std::min(depth, 4);
        tpng_fixture s{2, 1, PNG_COLOR_TYPE_PALETTE, depth, {{0, static_cast<unsigned>(entries - 1)}}};
        for (int i = 0; i < entries; i++)
            s.palette.push_back(png_color{static_cast<png_byte>(i * 10), 100, static_cast<png_byte>(200 - i)});
        s.palette_alpha.assign(entries, 255);
        s.palette_alpha.back() = 0;  // the last entry transparent: the background shows
        tpicture p;
        std::string error;
        ASSERT_TRUE(read_png(png_bytes(s), p, &error, 0x336699)) << "palette " << depth << ": " << error;
        EXPECT_EQ(pixel(p, 0, 0), (std::vector<int>{0, 100, 200})) << "palette " << depth;
        EXPECT_EQ(pixel(p, 1, 0), (std::vector<int>{0x33, 0x66, 0x99})) << "palette " << depth;
    }
}

TEST(PictureRead, AlphaIsCompositedInLinearLightOverTheBackground)
{
    // White at half opacity over black is half the light: sRGB 188, not 128.
    tpng_fixture s{3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{255, 255, 255, 128, 255, 0, 0, 0, 0, 0, 255, 255}}};
    tpicture p;
    std::string error;
    ASSERT_TRUE(read_png(png_bytes(s), p, &error)) << error;
    for (int v : pixel(p, 0, 0))
        EXPECT_NEAR(v, 188, 2);
    EXPECT_EQ(pixel(p, 1, 0), (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(read_png(png_bytes(s), p, &error, 0xFFFFFF)) << error;
    EXPECT_EQ(pixel(p, 1, 0), (std::vector<int>{255, 255, 255}));  // transparent: the background
    EXPECT_EQ(pixel(p, 2, 0), (std::vector<int>{0, 0, 255}));      // opaque: itself
}

TEST(PictureRead, SixteenBitPngsWithoutGammaAreTakenAsSrgb)
{
    tpng_fixture s{1, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x8080}}};
    s.srgb_gamma = false;
    tpicture p;
    std::string error;
    ASSERT_TRUE(read_png(png_bytes(s), p, &error)) << error;
    EXPECT_EQ(pixel(p, 0, 0), (std::vector<int>{128, 128, 128}));
}

// The bytes of a chunk, its CRC computed.
std::string chunk(const char* type, const std::string& body)
{
    std::string c;
    for (int i = 3; i >= 0; i--)
        c += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    std::string typed = std::string(type, 4) + body;
    c += typed;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    for (int i = 3; i >= 0; i--)
        c += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return c;
}

std::string be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG of width x height grey pixels whose IDAT holds only a few bytes.
std::string claimed_size(uint32_t width, uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5)) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

TEST(PictureRead, BrokenAndHostilePngsAreRefusedWithAReason)
{
    tpng_fixture s{16, 16, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int y = 0; y < 16; y++) {
        s.rows.emplace_back();
        for (int x = 0; x < 48; x++)
            s.rows.back().push_back(static_cast<unsigned>((x * 37 + y * 11) & 0xFF));
    }
    const std::string good = png_bytes(s);
    std::string bad_crc = good;
    bad_crc[29] ^= 0x55;  // the IHDR's CRC
    std::string bad_data = good;
    size_t idat = good.find("IDAT");
    for (size_t i = idat + 6; i < idat + 30; i++)
        bad_data[i] = static_cast<char>(0xA5);  // the deflate stream, made garbage (its CRC kept wrong too)
    struct tcase {
        const char* what;
        std::string data;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PNG picture"},
        {"another file", "GIF89a and the rest of a GIF", "not a PNG picture"},
        {"cut in its header", good.substr(0, 20), ""},
        {"cut in its pixels", good.substr(0, good.size() / 2), ""},
        {"a damaged header", bad_crc, ""},
        {"damaged pixel data", bad_data, ""},
        {"wider than the most", claimed_size(8193, 8192), "8193 x 8192 pixels: more than 64 Mpixel"},
        // A chunk that says it is 1.5 GB long, in a file of 45 bytes: refused
        // before libpng would allocate what it says.
        {"a chunk longer than the file",
         good.substr(0, 33) + std::string("\x5b\x00\x00\x1a", 4) + "eXIfIDAT", "the file ends inside the picture"},
        {"of a height no PNG has", claimed_size(1, 0x7FFFFFFF), ""},
    };
    for (const tcase& c : cases) {
        tpicture p;
        std::string error;
        EXPECT_FALSE(read_png(c.data, p, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(p.rgb.empty()) << c.what;
    }
}

TEST(PictureRead, TheLimitIsOnPixelsAndComesBeforeDecoding)
{
    tpng_fixture s{10, 10, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::vector<unsigned>>(10, std::vector<unsigned>(10, 9))};
    const std::string file = png_bytes(s);
    tpicture p;
    std::string error;
    EXPECT_TRUE(read_png(file, p, &error, 0, 100)) << error;
    EXPECT_FALSE(read_png(file, p, &error, 0, 99));
    EXPECT_NE(error.find("10 x 10 pixels"), std::string::npos) << error;
    // A header of 8192 x 8192 with a few bytes of pixels is allowed that
    // many, and fails on its data; one pixel more is refused at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_png(claimed_size(8192, 8193), p, &error));
    EXPECT_NE(error.find("more than 64 Mpixel"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A 3 x 2 picture whose pixel (x, y) is (x, y, 7).
tpicture numbered()
{
    tpicture p{3, 2, {}, {}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            p.rgb.insert(p.rgb.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7});
    return p;
}

TEST(PictureRead, ExifOrientationsAreUndone)
{
    // Where the stored picture's first pixel (0, 0) and last one (2, 1) show
    // once upright, and the upright size.
    struct tcase {
        int orientation, width, height;
        int first_x, first_y, last_x, last_y;
    } cases[] = {
        {1, 3, 2, 0, 0, 2, 1}, {2, 3, 2, 2, 0, 0, 1}, {3, 3, 2, 2, 1, 0, 0}, {4, 3, 2, 0, 1, 2, 0},
        {5, 2, 3, 0, 0, 1, 2}, {6, 2, 3, 1, 0, 0, 2}, {7, 2, 3, 1, 2, 0, 0}, {8, 2, 3, 0, 2, 1, 0},
    };
    for (const tcase& c : cases) {
        tpicture p = numbered();
        picture_orient(p, c.orientation);
        ASSERT_EQ(p.width, c.width) << c.orientation;
        ASSERT_EQ(p.height, c.height) << c.orientation;
        EXPECT_EQ(pixel(p, c.first_x, c.first_y), (std::vector<int>{0, 0, 7})) << c.orientation;
        EXPECT_EQ(pixel(p, c.last_x, c.last_y), (std::vector<int>{2, 1, 7})) << c.orientation;
    }
}

std::string exif(bool big_endian, unsigned orientation)
{
    auto u16 = [&](unsigned v) {
        return big_endian ? std::string{static_cast<char>(v >> 8), static_cast<char>(v)}
                          : std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    auto u32 = [&](uint32_t v) { return big_endian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
    std::string e = std::string("Exif\0\0", 6) + (big_endian ? "MM" : "II") + u16(42) + u32(8);
    e += u16(2);                                                    // two entries
    e += u16(0x010F) + u16(2) + u32(4) + u32(0);                    // Make, ASCII
    e += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);  // Orientation, SHORT
    return e + u32(0);
}

TEST(PictureRead, ExifOrientationIsReadFromEitherByteOrderAndOtherwiseUpright)
{
    for (bool big : {false, true})
        for (unsigned o = 1; o <= 8; o++) {
            std::string e = exif(big, o);
            EXPECT_EQ(exif_orientation(reinterpret_cast<const unsigned char*>(e.data()), e.size()), static_cast<int>(o));
        }
    const std::string good = exif(true, 6);
    const std::string broken[] = {
        "", "Exif", good.substr(0, 20), std::string("Exif\0\0XX", 8) + good.substr(8), exif(false, 9), exif(false, 0),
        good.substr(0, good.size() - 8),
    };
    for (const std::string& e : broken)
        EXPECT_EQ(exif_orientation(reinterpret_cast<const unsigned char*>(e.data()), e.size()), 1);
}

float linear_at(const timage& im, int x, int y, int c)
{
    return im.rgb[(static_cast<size_t>(y) * im.width + x) * 3 + c];
}

TEST(PictureScale, APictureOfThePagesSizeIsTakenPixelForPixel)
{
    tpicture p{640, 400, {}, {}};
    for (unsigned i = 0; i < 640 * 400 * 3; i++)
        p.rgb.push_back(static_cast<unsigned char>(i * 7919 % 256));
    timage im;
    picture_scale(p, 640, 400, false, 0, im);
    ASSERT_EQ(im.rgb.size(), p.rgb.size());
    for (size_t i = 0; i < p.rgb.size(); i++)
        ASSERT_EQ(im.rgb[i], srgb_to_linear(p.rgb[i])) << i;
    picture_scale(p, 640, 400, true, 0, im);  // its proportions are the page's: no bars
    EXPECT_EQ(im.rgb[0], srgb_to_linear(p.rgb[0]));
}

TEST(PictureScale, PicturesAreStretchedOrLetterboxedAndAveragedInLinearLight)
{
    // 4 x 1: black, white, black, white. Into 2 x 2, each pixel averages a
    // black and a white one: half the light.
    tpicture p{4, 1, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}, {}};
    timage im;
    picture_scale(p, 2, 2, false, 0, im);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_FLOAT_EQ(linear_at(im, x, y, 1), 0.5f);
    // Letterboxed into 8 x 8: 8 x 2 in the middle rows, the rest background.
    picture_scale(p, 8, 8, true, 0xFF0000, im);
    EXPECT_FLOAT_EQ(linear_at(im, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(linear_at(im, 0, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(linear_at(im, 3, 2, 0), 1.0f);  // a bar above
    EXPECT_FLOAT_EQ(linear_at(im, 1, 3, 1), 0.0f);  // the picture: black at x 0 and 1,
    EXPECT_FLOAT_EQ(linear_at(im, 2, 4, 1), 1.0f);  // white at 2 and 3
    EXPECT_FLOAT_EQ(linear_at(im, 5, 5, 0), 1.0f);  // a bar below
    EXPECT_FLOAT_EQ(linear_at(im, 5, 5, 1), 0.0f);
}

}  // namespace
