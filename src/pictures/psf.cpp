// PSF console fonts: version 1 (8 pixels wide, 256 or 512 glyphs) and 2
// (any size), each perhaps with a Unicode table that says which characters
// each glyph draws, and perhaps gzip-compressed as Debian installs them.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cp437.h"
#include "font.h"
#include "le.h"
#include "utf8.h"

namespace {

constexpr size_t max_font_bytes = 16 << 20;

bool gunzip(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string* error)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = "cannot start decompressing";
        return false;
    }
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    int rc = Z_OK;
    unsigned char buffer[16384];
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (out.size() > max_font_bytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        *error = rc == Z_MEM_ERROR ? "too large for a console font" : "its gzip data is damaged or cut off";
        return false;
    }
    return true;
}

// Characters that draw a glyph well enough when a font lacks its own one.
struct talternate {
    unsigned char glyph;
    char32_t u;
};
const talternate alternates[] = {
    {16, 0x25B6},   // black right-pointing triangle
    {17, 0x25C0},   // black left-pointing triangle
    {255, 0x0020},  // the no-break space is a blank
};

// The font's glyph index for each code page 437 character: its own, or else
// an alternate's; -1 for none.
struct tpick {
    int own[256];
    int alternate[256];
};

// Takes glyph index g of the font for every character that draws u and has
// no glyph yet.
void assign(tpick& pick, char32_t u, int g)
{
    for (int b = 0; b < 256; b++)
        if (pick.own[b] < 0 && cp437_unicode[b] == u)
            pick.own[b] = g;
    for (const talternate& a : alternates)
        if (a.u == u && pick.alternate[a.glyph] < 0)
            pick.alternate[a.glyph] = g;
}

// The PSF 1 table: per glyph, 16-bit characters up to 0xFFFF; 0xFFFE starts
// sequences of several characters, which draw nothing alone.
void table_v1(tpick& pick, const unsigned char* p, size_t n, int glyphs)
{
    size_t at = 0;
    for (int g = 0; g < glyphs && at + 1 < n; g++) {
        bool sequences = false;
        for (; at + 1 < n; at += 2) {
            unsigned u = le16(p + at);
            if (u == 0xFFFF) {
                at += 2;
                break;
            }
            if (u == 0xFFFE)
                sequences = true;
            else if (!sequences)
                assign(pick, u, g);
        }
    }
}

// The PSF 2 table: per glyph, UTF-8 characters up to 0xFF; 0xFE starts sequences.
void table_v2(tpick& pick, const unsigned char* p, size_t n, int glyphs)
{
    size_t at = 0;
    for (int g = 0; g < glyphs && at < n; g++) {
        bool sequences = false;
        while (at < n) {
            if (p[at] == 0xFF) {
                at++;
                break;
            }
            if (p[at] == 0xFE) {
                sequences = true;
                at++;
                continue;
            }
            char32_t u;
            at += utf8_char(p, n, at, &u);
            if (!sequences)
                assign(pick, u, g);
        }
    }
}

int refuse(std::string* error, const char* why)
{
    *error = why;
    return result_bad;
}

}  // namespace

int psf_read(const unsigned char* data, size_t size, tfont& font, std::string* error)
{
    std::vector<unsigned char> unpacked;
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        if (!gunzip(data, size, unpacked, error))
            return result_bad;
        data = unpacked.data();
        size = unpacked.size();
    }
    int glyphs, width, height;
    size_t offset, glyph_bytes;
    bool has_table, v1;
    if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        v1 = true;
        glyphs = (data[2] & 1) ? 512 : 256;
        has_table = (data[2] & 6) != 0;
        width = 8;
        height = data[3];
        offset = 4;
        glyph_bytes = static_cast<size_t>(height);
    } else if (size >= 32 && le32(data) == 0x864AB572) {
        v1 = false;
        uint32_t header = le32(data + 8), length = le32(data + 16), charsize = le32(data + 20);
        uint32_t h = le32(data + 24), w = le32(data + 28);
        if (w < 1 || w > 32 || h < 1 || h > 64 || length < 1 || length > 65536 || header < 32 || header > size)
            return refuse(error, "its PSF 2 header gives sizes no console font has");
        if (charsize != h * ((w + 7) / 8))
            return refuse(error, "its PSF 2 header's glyph size does not match its width and height");
        glyphs = static_cast<int>(length);
        has_table = le32(data + 12) & 1;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        offset = header;
        glyph_bytes = charsize;
    } else {
        return refuse(error, "not a PSF console font");
    }
    if (height < 1 || height > 64)
        return refuse(error, "its glyph height is not 1..64");
    if ((size - offset) / glyph_bytes < static_cast<size_t>(glyphs))
        return refuse(error, "the file ends inside its glyphs");
    font.width = width;
    font.height = height;
    font.row_bytes = (width + 7) / 8;
    tpick pick;
    std::fill(pick.own, pick.own + 256, -1);
    std::fill(pick.alternate, pick.alternate + 256, -1);
    size_t table = offset + glyph_bytes * static_cast<size_t>(glyphs);
    if (has_table) {
        if (v1)
            table_v1(pick, data + table, size - table, glyphs);
        else
            table_v2(pick, data + table, size - table, glyphs);
    } else if (glyphs >= 256) {
        for (int b = 0; b < 256; b++)
            pick.own[b] = b;  // glyphs in code page 437 order
    }
    font.glyphs.assign(256 * glyph_bytes, 0);
    for (int b = 0; b < 256; b++) {
        int g = pick.own[b] >= 0 ? pick.own[b] : pick.alternate[b];
        font.have[b] = g >= 0;
        if (g >= 0)
            std::memcpy(&font.glyphs[static_cast<size_t>(b) * glyph_bytes], data + offset + glyph_bytes * static_cast<size_t>(g),
                        glyph_bytes);
    }
    return result_ok;
}

void font_merge(tfont& font, const tfont& extra)
{
    if (extra.width != font.width || extra.height != font.height)
        return;
    size_t glyph_bytes = static_cast<size_t>(font.height * font.row_bytes);
    for (int b = 0; b < 256; b++)
        if (!font.have[b] && extra.have[b]) {
            std::memcpy(&font.glyphs[static_cast<size_t>(b) * glyph_bytes], &extra.glyphs[static_cast<size_t>(b) * glyph_bytes],
                        glyph_bytes);
            font.have[b] = true;
        }
}
