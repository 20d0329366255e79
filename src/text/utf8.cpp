/*
 * Converts single characters between UTF-8 and code points, keeping no state between calls.
 * Reading takes at least 1 byte whatever it meets, so a loop that advances by the result gets to
 * the end.
 */
#include "utf8.h"

size_t utf8_char(const unsigned char* data, size_t size, size_t at, char32_t* u)
{
    const unsigned char b = data[at];
    const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    *u = utf8_bad;
    if (len == 0)
        return 1;
    // The mask keeps the lead byte's own bits: for E2, len is 3, the mask 0x0F, and v starts at 2.
    char32_t v = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        const size_t i = at + static_cast<size_t>(k);
        if (i >= size || (data[i] & 0xC0) != 0x80)
            return static_cast<size_t>(k);
        v = (v << 6) | (data[i] & 0x3F);
    }
    // The smallest value for each length: C0 80 gives 0, below 0x80, so *u stays utf8_bad though
    // both bytes are taken.
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v >= least[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
        *u = v;
    return static_cast<size_t>(len);
}

int utf8_put(char32_t u, char* out)
{
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (u >> 12));
        out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (u >> 18));
    out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}
