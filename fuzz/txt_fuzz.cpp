// UTF-8 text with SGR colours: any file, then the page written as text with
// colours and read back. Glyph 0 shows as a blank and comes back as 32.
#include "format_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tart art;
    if (!read_some_page(txt_read, data, size, art))
        return 0;
    std::string written = txt_write(art.page, true);
    static tpage want;
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            want[y][x] = art.page[y][x];
            if (want[y][x].sym == 0)
                want[y][x].sym = 32;
        }
    expect_read_back(txt_read, written, want, "a page written as text and read back");
    return 0;
}
