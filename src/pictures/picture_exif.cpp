// EXIF orientation: the one tag of a camera's EXIF block that changes how a
// picture is shown, and the turn that undoes it.
#include <cstring>
#include <utility>

#include "picture.h"

namespace {

struct ttiff {
    const unsigned char* data;
    size_t size;
    bool big_endian;
};

bool get16(const ttiff& t, size_t at, unsigned* v)
{
    if (at > t.size || t.size - at < 2)
        return false;
    const unsigned char* p = t.data + at;
    *v = t.big_endian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
    return true;
}

bool get32(const ttiff& t, size_t at, uint32_t* v)
{
    unsigned a, b;
    if (!get16(t, at, &a) || !get16(t, at + 2, &b))
        return false;
    *v = t.big_endian ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a;
    return true;
}

}  // namespace

int exif_orientation(const unsigned char* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    ttiff t = {data + 6, size - 6, false};
    if (std::memcmp(t.data, "MM\0*", 4) == 0)
        t.big_endian = true;
    else if (std::memcmp(t.data, "II*\0", 4) != 0)
        return 1;
    uint32_t ifd;
    unsigned count;
    if (!get32(t, 4, &ifd) || !get16(t, ifd, &count))
        return 1;
    for (unsigned i = 0; i < count; i++) {
        size_t entry = size_t(ifd) + 2 + 12 * size_t(i);
        unsigned tag, type, value;
        if (!get16(t, entry, &tag) || !get16(t, entry + 2, &type))
            return 1;
        if (tag != 0x0112)
            continue;
        // A SHORT, its value in the first half of the entry's value field.
        if (type != 3 || !get16(t, entry + 8, &value) || value < 1 || value > 8)
            return 1;
        return static_cast<int>(value);
    }
    return 1;
}

void picture_orient(tpicture& picture, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return;
    const int w = picture.width, h = picture.height;
    const bool swap = orientation >= 5;
    const int ow = swap ? h : w, oh = swap ? w : h;
    std::vector<unsigned char> out(picture.rgb.size());
    for (int y = 0; y < oh; y++)
        for (int x = 0; x < ow; x++) {
            // The stored pixel that shows at (x, y) of the upright picture.
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;                     // mirrored
            case 3: sx = w - 1 - x, sy = h - 1 - y; break;     // upside down
            case 4: sy = h - 1 - y; break;                     // mirrored upside down
            case 5: sx = y, sy = x; break;                     // mirrored, on its side
            case 6: sx = y, sy = h - 1 - x; break;             // needs a quarter turn clockwise
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;     // mirrored, on its other side
            case 8: sx = w - 1 - y, sy = x; break;             // needs a quarter turn anticlockwise
            }
            std::memcpy(&out[(static_cast<size_t>(y) * ow + x) * 3], &picture.rgb[(static_cast<size_t>(sy) * w + sx) * 3], 3);
        }
    picture.rgb = std::move(out);
    picture.width = ow;
    picture.height = oh;
}
