// ANSI art with SAUCE: any file, then the page written as ANSI art and read
// back. Glyphs that ANSI art cannot hold as bytes come back as blanks.
#include "format_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tart art;
    if (!read_some_page(ans_read, data, size, art))
        return 0;
    tans_report report;
    std::string written = ans_write(art.page, art.sauce, report);
    static tpage want;
    int blanked = 0;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            tsym cell = art.page[y][x];
            unsigned char g = cell.sym;
            if (g == 7 || g == 8 || g == 9 || g == 10 || g == 13 || g == 26 || g == 27) {
                cell.sym = 32;
                blanked++;
            }
            want[y][x] = cell;
        }
    expect(report.blanked == blanked, "the writer counts the glyphs it blanked");
    expect(report.wide_attrs == 0, "a read page has attributes 0..255 only");
    expect_read_back(ans_read, written, want, "a page written as ANSI art and read back");
    return 0;
}
