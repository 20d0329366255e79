// JPEG pictures (dweller-page's picture input): any file, turned upright by
// whatever EXIF orientation it holds.
#include "picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tpicture picture;
    std::string error;
    bool ok = jpeg_read(data, size, picture, &error, fuzz_most_pixels) == result_ok;
    expect_picture(ok, picture, error, size % 2 == 1);
    return 0;
}
