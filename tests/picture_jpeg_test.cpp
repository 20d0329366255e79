// JPEG pictures read: colour, grey and CMYK, baseline and progressive,
// turned upright by their EXIF orientation; cut, damaged and oversized
// files refused with a reason. The fixtures are written by libjpeg here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "picture.h"

namespace {

// A JPEG of width x height pixels, each the colour fill(x, y) gives
// (components of it), at quality 95 without chroma subsampling, with an
// APP1 marker when exif is given.
template <typename F>
std::string jpeg_bytes(int width, int height, int components, J_COLOR_SPACE space, F fill, bool progressive = false,
                       const std::string& exif = "")
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    for (int i = 0; i < c.num_components; i++)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (!exif.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned>(exif.size()));
    std::vector<unsigned char> row(static_cast<size_t>(width) * components);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            fill(x, y, &row[static_cast<size_t>(x) * components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

bool read_jpeg(const std::string& file, tpicture& picture, std::string* error, uint64_t max_pixels = picture_max_pixels)
{
    return jpeg_read(reinterpret_cast<const unsigned char*>(file.data()), file.size(), picture, error, max_pixels) ==
           result_ok;
}

void expect_near(const tpicture& p, int x, int y, std::vector<int> want, const std::string& what)
{
    const unsigned char* v = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(v[c], want[c], 6) << what << " at " << x << ", " << y << ", channel " << c;
}

// 32 x 16: the left half orange, the right half blue.
void halves(int x, int, unsigned char* px)
{
    px[0] = x < 16 ? 230 : 20;
    px[1] = x < 16 ? 120 : 60;
    px[2] = x < 16 ? 20 : 200;
}

TEST(PictureJpeg, ColourGreyAndCmykJpegsGiveTheirColours)
{
    for (bool progressive : {false, true}) {
        tpicture p;
        std::string error, what = progressive ? "progressive" : "baseline";
        ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 3, JCS_RGB, halves, progressive), p, &error)) << error;
        ASSERT_EQ(p.width, 32);
        ASSERT_EQ(p.height, 16);
        expect_near(p, 4, 8, {230, 120, 20}, what);
        expect_near(p, 28, 8, {20, 60, 200}, what);

        auto grey = [](int x, int, unsigned char* px) { px[0] = x < 16 ? 40 : 210; };
        ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 1, JCS_GRAYSCALE, grey, progressive), p, &error)) << error;
        expect_near(p, 4, 8, {40, 40, 40}, "grey " + what);
        expect_near(p, 28, 8, {210, 210, 210}, "grey " + what);
    }
    // libjpeg writes CMYK as it is given, with Adobe's marker: inverted, 255
    // no ink. Here: no ink but half the black, then full cyan.
    auto cmyk = [](int x, int, unsigned char* px) {
        px[0] = x < 16 ? 255 : 0;
        px[1] = px[2] = 255;
        px[3] = x < 16 ? 128 : 255;
    };
    tpicture p;
    std::string error;
    ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 4, JCS_CMYK, cmyk), p, &error)) << error;
    expect_near(p, 4, 8, {128, 128, 128}, "CMYK");
    expect_near(p, 28, 8, {0, 255, 255}, "CMYK");
}

std::string exif(unsigned orientation)
{
    std::string e("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    e[25] = static_cast<char>(orientation);  // the low byte of the SHORT value
    return e;
}

TEST(PictureJpeg, ExifRotatedPicturesComeUpright)
{
    // 32 x 16, orange on the left: stored as a camera held on its side
    // (orientation 6 needs a quarter turn clockwise), upright it is 16 x 32
    // with the orange on top; 8, a quarter turn anticlockwise: at the bottom.
    tpicture p;
    std::string error;
    ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 3, JCS_RGB, halves, false, exif(6)), p, &error)) << error;
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 32);
    expect_near(p, 8, 4, {230, 120, 20}, "orientation 6");
    expect_near(p, 8, 28, {20, 60, 200}, "orientation 6");
    ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 3, JCS_RGB, halves, true, exif(8)), p, &error)) << error;
    ASSERT_EQ(p.width, 16);
    expect_near(p, 8, 28, {230, 120, 20}, "orientation 8");
    ASSERT_TRUE(read_jpeg(jpeg_bytes(32, 16, 3, JCS_RGB, halves, false, exif(3)), p, &error)) << error;
    ASSERT_EQ(p.width, 32);
    expect_near(p, 28, 8, {230, 120, 20}, "orientation 3");
}

TEST(PictureJpeg, BrokenAndHostileJpegsAreRefusedWithAReason)
{
    const std::string good = jpeg_bytes(32, 16, 3, JCS_RGB, halves);
    const std::string progressive = jpeg_bytes(32, 16, 3, JCS_RGB, halves, true);
    // The frame header's height and width, made 60000 x 60000.
    std::string huge = good;
    size_t sof = huge.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xEA);
    huge[sof + 6] = huge[sof + 8] = 0x60;
    // A marker that has no place in a scan, in the middle of the first one.
    std::string marked = good.substr(0, good.size() / 2) + "\xff\xc4\x00\x03\x00" + good.substr(good.size() / 2);
    struct tcase {
        const char* what;
        std::string data;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a JPEG picture"},
        {"a PNG", "\x89PNG\r\n\x1a\n and so on", "not a JPEG picture"},
        {"cut in its header", good.substr(0, 100), ""},
        {"cut in its pixels", good.substr(0, good.size() * 2 / 3), "the file ends inside the picture"},
        {"progressive, cut", progressive.substr(0, progressive.size() * 2 / 3), "the file ends inside the picture"},
        {"too large", huge, "60000 x 60000 pixels: more than 64 Mpixel"},
        {"a marker in its pixels", marked, ""},
    };
    for (const tcase& c : cases) {
        tpicture p;
        std::string error;
        bool ok = read_jpeg(c.data, p, &error);
        if (std::string(c.what) == "a marker in its pixels" && ok) {
            // libjpeg may read past damage: then it is said.
            EXPECT_FALSE(p.warnings.empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(p.rgb.empty()) << c.what;
    }
    tpicture p;
    std::string error;
    EXPECT_FALSE(read_jpeg(good, p, &error, 32 * 16 - 1));
    EXPECT_NE(error.find("32 x 16 pixels"), std::string::npos) << error;
    EXPECT_TRUE(read_jpeg(good, p, &error, 32 * 16)) << error;
}

// A progressive grey JPEG of side x side pixels and nothing but scans empty
// scans of its DC coefficients: a few bytes each, yet each a pass over the
// whole picture (the decoder fills in what a scan lacks and reads on).
std::string empty_scans(int side, int scans)
{
    std::string j = "\xff\xd8";
    j += std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');  // a quantisation table of ones
    std::string sof("\xff\xc2\x00\x0b\x08", 5);
    sof += static_cast<char>(side >> 8), sof += static_cast<char>(side & 255);
    sof += static_cast<char>(side >> 8), sof += static_cast<char>(side & 255);
    sof += std::string("\x01\x01\x11\x00", 4);
    j += sof;
    // A DC table of one code, 0, for a difference of 0.
    j += std::string("\xff\xc4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    for (int i = 0; i < scans; i++)
        j += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);
    return j + "\xff\xd9";
}

// The most memory (bytes resident) that work took, run in a child process,
// less what a child that does nothing holds (the test program itself, and
// a sanitizer's own).
long peak_memory(const std::function<void()>& work);

long child_peak(const std::function<void()>& work)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return usage.ru_maxrss * 1024L;
}

long peak_memory(const std::function<void()>& work)
{
    return child_peak(work) - child_peak([] {});
}

TEST(PictureJpeg, ScanBombsAreBoundedBeforeTheWorkIsDone)
{
    // 8192 x 8192 pixels (the most a picture may have) in 499 empty scans,
    // 5 KB: refused after the first few, within 256 MiB (240 of its own,
    // and room for a program). With fewer scans
    // it is a picture, and asked for no more than a page's pixels it comes
    // out scaled down at decoding, within the same memory.
    const std::string bomb = empty_scans(8192, 499), fewer = empty_scans(8192, 20);
    ASSERT_LT(bomb.size(), 6000u);
    tpicture p;
    std::string error;
    EXPECT_FALSE(read_jpeg(bomb, p, &error));
    EXPECT_NE(error.find("more than 32 progressive scans"), std::string::npos) << error;
    EXPECT_TRUE(p.rgb.empty());
    const long most = 240L << 20;
    EXPECT_LT(peak_memory([&] {
                  tpicture q;
                  std::string e;
                  read_jpeg(bomb, q, &e);
              }),
              most);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(fewer.data());
    ASSERT_EQ(jpeg_read(bytes, fewer.size(), p, &error, picture_max_pixels, 640, 400), result_ok) << error;
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 1024);
    EXPECT_FALSE(p.warnings.empty());  // the empty scans are damage, said
    EXPECT_LT(peak_memory([&] {
                  tpicture q;
                  std::string e;
                  jpeg_read(bytes, fewer.size(), q, &e, picture_max_pixels, 640, 400);
              }),
              most);
    // A small picture may have more scans.
    EXPECT_TRUE(read_jpeg(empty_scans(64, 400), p, &error)) << error;
    EXPECT_FALSE(read_jpeg(empty_scans(64, 501), p, &error));
    EXPECT_NE(error.find("more than 500 progressive scans"), std::string::npos) << error;
}

TEST(PictureJpeg, TheSizeAloneIsReadFromTheHeader)
{
    // Upright, as jpeg_read gives it; the pixels not decoded, so a cut
    // picture has its size too.
    const std::string turned = jpeg_bytes(32, 16, 3, JCS_RGB, halves, false, exif(6));
    tpicture p;
    std::string error;
    const std::string cut = turned.substr(0, turned.find("\xff\xda") + 20);
    ASSERT_EQ(jpeg_read_size(reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), p, &error), result_ok) << error;
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 32);
    EXPECT_TRUE(p.rgb.empty());
    const std::string bomb = empty_scans(8192, 499);
    ASSERT_EQ(jpeg_read_size(reinterpret_cast<const unsigned char*>(bomb.data()), bomb.size(), p, &error), result_ok) << error;
    EXPECT_EQ(p.width, 8192);
    EXPECT_NE(jpeg_read_size(reinterpret_cast<const unsigned char*>("\xff\xd8\xff"), 3, p, &error), result_ok);
}

}  // namespace
