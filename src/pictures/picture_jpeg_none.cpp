// The JPEG reader of a build without libjpeg: every file refused, saying why.
#include "picture.h"

namespace {

int refuse(tpicture& picture, std::string* error)
{
    picture = tpicture{};
    *error = "JPEG pictures are not built into this program (it was built without libjpeg; "
             "Debian's libjpeg-dev has it)";
    return result_bad;
}

}  // namespace

int jpeg_read(const unsigned char*, size_t, tpicture& picture, std::string* error, uint64_t, int, int)
{
    return refuse(picture, error);
}

int jpeg_read_size(const unsigned char*, size_t, tpicture& picture, std::string* error)
{
    return refuse(picture, error);
}
