#include "shown.h"

#include <cstdlib>
#include <cstring>

#include "utf8.h"

namespace {

bool is_control(char32_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Does the environment's locale (as setlocale would take it: LC_ALL, else
// LC_CTYPE, else LANG) say that text goes out as UTF-8? Outside such a
// locale (C, POSIX, an 8-bit one) a terminal takes each byte 0x80..0x9F for
// a C1 control code, and the UTF-8 of many a letter holds one (U+00DB is
// C3 9B, and 9B is CSI), so such a character is escaped there too.
bool utf8_out()
{
    static const bool utf8 = [] {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(name);
            if (v && *v) {
                std::string s;
                for (const char* p = v; *p; p++)
                    s += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
                return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
            }
        }
        return false;
    }();
    return utf8;
}

bool has_c1_byte(const std::string& text, size_t i, size_t n)
{
    for (size_t k = i; k < i + n; k++)
        if (static_cast<unsigned char>(text[k]) >= 0x80 && static_cast<unsigned char>(text[k]) <= 0x9F)
            return true;
    return false;
}

// The bytes of text at i: the length of a character that may be shown as it
// is, or 0 when its bytes must be escaped.
size_t plain_at(const std::string& text, size_t i, size_t* taken)
{
    char32_t u;
    *taken = utf8_char(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i, &u);
    if (u == utf8_bad || is_control(u))
        return 0;
    return u >= 0x80 && !utf8_out() && has_c1_byte(text, i, *taken) ? 0 : *taken;
}

}  // namespace

std::string shown(const std::string& text, bool quoted)
{
    size_t taken;
    bool plain = !quoted || text.find('\'') == std::string::npos;
    for (size_t i = 0; i < text.size() && plain; i += taken)
        plain = plain_at(text, i, &taken) > 0;
    if (plain)
        return quoted ? "'" + text + "'" : text;
    static const char hex[] = "0123456789abcdef";
    std::string out = "$'";
    for (size_t i = 0; i < text.size(); i += taken) {
        if (plain_at(text, i, &taken) == 0) {
            for (size_t k = 0; k < taken; k++) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        } else if (text[i] == '\\' || text[i] == '\'') {
            out += '\\';
            out += text[i];
        } else {
            out.append(text, i, taken);
        }
    }
    out += '\'';
    return out;
}
