// The JPEG reader of a build without libjpeg: every file refused, saying why.
#include "picture.h"

int jpeg_read(const unsigned char*, size_t, tpicture& picture, std::string* error, uint64_t)
{
    picture = tpicture{};
    *error = "JPEG pictures are not built into this program (it was built without libjpeg; "
             "Debian's libjpeg-dev has it)";
    return result_bad;
}
