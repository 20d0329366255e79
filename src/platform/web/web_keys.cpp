#include "web_keys.h"

#include <cstring>

#include "keytable.h"
#include "utf8.h"

namespace {

// One table, like a console's own: the browser's name of a key, the prefix
// and the code. Only the keys that a terminal still tells apart when Shift
// is held give their codes with Shift too.
const struct {
    const char* name;
    int prefix;
    int code;
    bool with_shift;
} key_table[] = {
    {"ArrowUp", key_extended, key_up, false},
    {"ArrowDown", key_extended, key_down, false},
    {"ArrowLeft", key_extended, key_left, false},
    {"ArrowRight", key_extended, key_right, false},
    {"Home", key_extended, key_home, false},
    {"End", key_extended, key_end, false},
    {"PageUp", key_extended, key_page_up, false},
    {"PageDown", key_extended, key_page_down, false},
    {"Insert", key_extended, key_insert, false},
    {"Delete", key_extended, key_delete, false},
    {"F1", key_function, key_f1, false},
    {"F2", key_function, key_f1 + 1, false},
    {"F3", key_function, key_f1 + 2, false},
    {"F4", key_function, key_f1 + 3, false},
    {"F5", key_function, key_f1 + 4, false},
    {"F6", key_function, key_f1 + 5, false},
    {"F7", key_function, key_f1 + 6, false},
    {"F8", key_function, key_f1 + 7, false},
    {"F9", key_function, key_f1 + 8, false},
    {"F10", key_function, key_f1 + 9, false},
    {"F11", key_extended, key_f11, false},
    {"F12", key_extended, key_f12, false},
    {"Enter", key_single, key_enter, true},
    {"Backspace", key_single, key_backspace, true},
    {"Tab", key_single, key_tab, false},
    {"Escape", key_single, key_escape, true},
};

// The one code point that a UTF-8 text holds, or -1 if it holds more or
// fewer, or is not well formed.
long single_code_point(const char* s)
{
    const size_t n = std::strlen(s);
    if (n == 0)
        return -1;
    char32_t u;
    const size_t len = utf8_char(reinterpret_cast<const unsigned char*>(s), n, 0, &u);
    return len == n && u != utf8_bad ? static_cast<long>(u) : -1;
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
        return key_codes(k.prefix, k.code, out);
    }
    // A printable character is its glyph; names of other keys ("Shift",
    // "Dead", "CapsLock") are longer than one character and give nothing.
    // Characters whose glyph is a control code (a typed arrow symbol would be
    // Escape) give nothing, as in the terminal.
    long u = single_code_point(key);
    int code = key_typed(static_cast<char32_t>(u));
    if (code < 0)
        return 0;
    out[0] = code;
    return 1;
}
