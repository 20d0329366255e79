// BIN: any file, then the page written as BIN and read back.
#include "format_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tart art;
    if (!read_some_page(bin_read, data, size, art))
        return 0;
    int wide = -1;
    std::string written = bin_write(art.page, &wide);
    expect(wide == 0, "a read page has attributes 0..255 only");
    // 4000 bytes, and a SAUCE record after them only where the picture
    // would otherwise be taken for one.
    const size_t cells = 2 * screenw * screenh;
    expect(written.size() == cells || (written.size() == cells + 1 + 128 && written[cells] == 26),
           "BIN is 4000 bytes");
    expect_read_back(bin_read, written, art.page, "a page written as BIN and read back");
    return 0;
}
