// XBin: any file, then the page written as XBin, plain and compressed, and
// read back.
#include "format_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tart art;
    if (!read_some_page(xbin_read, data, size, art))
        return 0;
    for (bool compress : {false, true}) {
        int wide = -1;
        std::string written = xbin_write(art.page, compress, &wide);
        expect(wide == 0, "a read page has attributes 0..255 only");
        expect_read_back(xbin_read, written, art.page,
                         compress ? "a page written as compressed XBin and read back" : "a page written as XBin and read back");
    }
    return 0;
}
