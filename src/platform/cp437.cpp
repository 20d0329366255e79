/*
 * Converts between code page 437 bytes and Unicode through one table, cp437_unicode: by index one
 * way, by linear search the other.
 */
#include "cp437.h"

// Writes one to three bytes, without a terminating zero, and returns how many.
int cp437_utf8(unsigned char b, char* out)
{
    unsigned u = cp437_unicode[b];
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

int cp437_from_unicode(char32_t u)
{
    // Glyph 0 and 32 both show as a blank; a typed blank is 32.
    for (int b = 1; b < 256; b++)
        if (cp437_unicode[b] == u)
            return b;
    return -1;
}
