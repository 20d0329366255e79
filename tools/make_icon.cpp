// make_icon: one size of the desktop icon, cut from a picture of a page.
//
//   make_icon PAGE.png COLUMN ROW COLUMNS SCALE OUT.png
//
// PAGE.png is a page drawn by dweller-page (80 x 25 cells); the icon is the
// square of COLUMNS cells across and COLUMNS / 2 down (the cells are twice as
// tall as they are wide) from cell COLUMN, ROW, each pixel made SCALE x SCALE.
// Cut at the cells' own size, the glyphs stay sharp: the small icons are
// smaller parts of the page, not the large one scaled down. Run by the build.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int number(const char* text)
{
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    return *text && !*end && n >= 0 && n <= 4096 ? static_cast<int>(n) : -1;
}

int fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "make_icon: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return fail("usage: make_icon PAGE.png COLUMN ROW COLUMNS SCALE OUT.png", nullptr);
    int column = number(argv[2]), row = number(argv[3]), columns = number(argv[4]), scale = number(argv[5]);
    if (column < 0 || row < 0 || columns < 2 || columns % 2 != 0 || scale < 1)
        return fail("bad cell numbers", nullptr);

    png_image page;
    std::memset(&page, 0, sizeof page);
    page.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&page, argv[1]))
        return fail(argv[1], page.message);
    page.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(page));
    if (!png_image_finish_read(&page, nullptr, pixels.data(), 0, nullptr))
        return fail(argv[1], page.message);
    if (page.width % 80 != 0 || page.height % 25 != 0)
        return fail(argv[1], "not a picture of 80 x 25 cells");
    int cell_w = static_cast<int>(page.width / 80), cell_h = static_cast<int>(page.height / 25);
    int side = columns * cell_w;
    if (columns / 2 * cell_h != side)
        return fail(argv[1], "its cells are not twice as tall as they are wide");
    int x0 = column * cell_w, y0 = row * cell_h;
    if (x0 + side > static_cast<int>(page.width) || y0 + side > static_cast<int>(page.height))
        return fail("the square is not all on the page", nullptr);

    int out_side = side * scale;
    constexpr int rgb = 3;
    std::vector<unsigned char> icon(static_cast<size_t>(out_side) * out_side * rgb);
    for (int y = 0; y < out_side; y++)
        for (int x = 0; x < out_side; x++) {
            size_t from = (static_cast<size_t>(y0 + y / scale) * page.width + x0 + x / scale) * rgb;
            std::memcpy(&icon[(static_cast<size_t>(y) * out_side + x) * rgb], &pixels[from], rgb);
        }
    png_image out;
    std::memset(&out, 0, sizeof out);
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(out_side);
    out.height = static_cast<png_uint_32>(out_side);
    out.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, argv[6], 0, icon.data(), 0, nullptr))
        return fail(argv[6], out.message);
    return 0;
}
