// Glyph bytes to the locale's multibyte encoding.
#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "cp437.h"
#include "filename.h"

// Converts names between code page 437 glyph bytes and the locale's multibyte encoding, one
// character at a time. fs_name cannot fail, since what will not convert is passed on as it came;
// glyph_name is strict and gives up at the first character it cannot map.
std::string fs_name(const char* name)
{
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
            continue;
        }
        char bytes[MB_LEN_MAX];
        int n;
        if (utf8) {
            n = cp437_utf8(*p, bytes);
        } else {
            // A fresh state for each byte, as a failed conversion leaves the state unspecified.
            std::mbstate_t state{};
            size_t got = std::wcrtomb(bytes, static_cast<wchar_t>(cp437_unicode[*p]), &state);
            n = got == static_cast<size_t>(-1) ? 0 : static_cast<int>(got);
        }
        if (n > 0)
            out.append(bytes, static_cast<size_t>(n));
        else
            out += static_cast<char>(*p);
    }
    return out;
}

bool glyph_name(const std::string& name, std::string* out)
{
    out->clear();
    std::mbstate_t state{};
    const char* p = name.c_str();
    const char* end = p + name.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            *out += *p++;
            continue;
        }
        wchar_t w;
        size_t n = std::mbrtowc(&w, p, static_cast<size_t>(end - p), &state);
        // The error results -1 and -2 are huge as size_t, so the one comparison catches both. In
        // UTF-8, C3 A9 gives n = 2 and glyph 0x82.
        int glyph = n == 0 || n > static_cast<size_t>(end - p) ? -1 : cp437_from_unicode(static_cast<char32_t>(w));
        if (glyph < 0x80)
            return false;
        *out += static_cast<char>(glyph);
        p += n;
    }
    return true;
}

std::string fs_command_name(const std::string& name)
{
    return name;
}
