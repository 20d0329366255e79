// PNG pictures (dweller-page's picture input): any file, with what is
// transparent composited over a colour.
#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tpicture picture;
    std::string error;
    bool ok = png_read(data, size, 0x808080, picture, &error, fuzz_most_pixels) == result_ok;
    expect_picture(ok, picture, error, size % 2 == 1);
    return 0;
}
