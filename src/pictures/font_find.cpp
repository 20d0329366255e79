// The fonts pages are drawn with: a PSF file read, and the built-in one
// filling in what it lacks, in one place for every tool that draws pages.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"

namespace {

// No console font comes near it, packed or not.
constexpr size_t max_font_file = 16 << 20;

}  // namespace

int font_load(const std::string& path, tfont& font, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        const int failed = errno ? errno : EIO;
        *error = std::strerror(failed);
        return failed;
    }
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    size_t got;
    errno = 0;
    while (data.size() <= max_font_file && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    const bool failed = std::ferror(f);
    const int code = errno ? errno : EIO;
    std::fclose(f);
    if (failed) {
        *error = std::strerror(code);
        return code;
    }
    if (data.size() > max_font_file) {
        *error = "too large for a console font";
        return result_too_large;
    }
    return psf_read(data.data(), data.size(), font, error);
}

void font_defaults(tfont& font, bool given)
{
    if (given)
        font_merge(font, font_vga());
    else
        font = font_vga();
}

std::string font_lacking(const tfont& font)
{
    std::string missing;
    int count = 0;
    for (int b = 0; b < 256; b++)
        if (!font.have[b])
            missing += (count++ ? ", " : "") + std::to_string(b);
    if (count == 0)
        return "";
    return "the font has no glyph for " + std::to_string(count) + (count == 1 ? " code" : " codes") + " (" + missing +
           "); drawn blank";
}
