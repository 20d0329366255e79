// The texts of results (result.h): the system's for its error codes, as
// glyph bytes.
#include <windows.h>

#include <cstdio>

#include "cp437.h"
#include "result.h"

const char* result_text(int code)
{
    if (const char* own = result_own_text(code))
        return own;
    static char text[256];
    wchar_t wide[256];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, wide, 256, nullptr);
    // The system's texts end in a full stop and a line break; ours in neither.
    while (n > 0 && (wide[n - 1] == L'.' || wide[n - 1] == L' ' || wide[n - 1] == L'\r' ||
                     wide[n - 1] == L'\n'))
        n--;
    if (n == 0) {
        std::snprintf(text, sizeof text, "Error %d", code);
        return text;
    }
    // As glyph bytes, like every text on the console; line breaks inside a
    // text become blanks, a character without a glyph a question mark.
    DWORD len = 0;
    for (DWORD i = 0; i < n && len < sizeof text - 1; i++) {
        wchar_t c = wide[i];
        int glyph = c == L'\r' || c == L'\n' || c == L'\t' ? ' ' : cp437_from_unicode(c);
        text[len++] = static_cast<char>(glyph < 0 ? '?' : glyph);
    }
    text[len] = 0;
    return text;
}
