/*
 * Turns keys and typed characters into codes, keeping no state.
 */
#include "keytable.h"

#include "cp437.h"

int key_codes(int prefix, int code, int out[2])
{
    if (prefix == key_single) {
        out[0] = code;
        return 1;
    }
    out[0] = prefix;
    out[1] = code;
    return 2;
}

int key_typed(char32_t u)
{
    const int glyph = cp437_from_unicode(u);
    // Below 32 also catches the negative result for no glyph.
    return glyph < 32 || glyph == 127 ? -1 : glyph;
}
