#include "web_keys.h"

#include <cstring>

#include "cp437.h"

namespace {

// One table, like a console's own: the browser's name of a key, the prefix
// (-1 for a key of one code) and the code. Only the keys that a terminal
// still tells apart when Shift is held give their codes with Shift too.
const struct {
    const char* name;
    int prefix;
    int code;
    bool with_shift;
} key_table[] = {
    {"ArrowUp", 224, 72, false},
    {"ArrowDown", 224, 80, false},
    {"ArrowLeft", 224, 75, false},
    {"ArrowRight", 224, 77, false},
    {"Home", 224, 71, false},
    {"End", 224, 79, false},
    {"PageUp", 224, 73, false},
    {"PageDown", 224, 81, false},
    {"Insert", 224, 82, false},
    {"Delete", 224, 83, false},
    {"F1", 0, 59, false},
    {"F2", 0, 60, false},
    {"F3", 0, 61, false},
    {"F4", 0, 62, false},
    {"F5", 0, 63, false},
    {"F6", 0, 64, false},
    {"F7", 0, 65, false},
    {"F8", 0, 66, false},
    {"F9", 0, 67, false},
    {"F10", 0, 68, false},
    {"F11", 224, 133, false},
    {"F12", 224, 134, false},
    {"Enter", -1, 13, true},
    {"Backspace", -1, 8, true},
    {"Tab", -1, 9, false},
    {"Escape", -1, 27, true},
};

// The one code point that a UTF-8 text holds, or -1 if it holds more or
// fewer, or is not well formed.
long single_code_point(const char* s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    int len = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || std::strlen(s) != static_cast<size_t>(len))
        return -1;
    static const unsigned char lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    long u = p[0] & lead_mask[len];
    for (int i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        u = (u << 6) | (p[i] & 0x3F);
    }
    return u;
}

}  // namespace

int web_key_codes(const char* key, int mods, int out[2])
{
    // Ctrl, Alt and Meta combinations are the browser's (reload, close, ...).
    if (mods & (web_ctrl | web_alt | web_meta))
        return 0;
    for (const auto& k : key_table) {
        if (std::strcmp(k.name, key) != 0)
            continue;
        if ((mods & web_shift) && !k.with_shift)
            return 0;
        if (k.prefix < 0) {
            out[0] = k.code;
            return 1;
        }
        out[0] = k.prefix;
        out[1] = k.code;
        return 2;
    }
    // A printable character is its glyph; names of other keys ("Shift",
    // "Dead", "CapsLock") are longer than one character and give nothing.
    long u = single_code_point(key);
    if (u < 0x20 || u == 0x7F)
        return 0;
    int glyph = cp437_from_unicode(static_cast<char32_t>(u));
    if (glyph < 0)
        return 0;
    out[0] = glyph;
    return 1;
}
