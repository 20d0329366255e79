#include "shown.h"

#include "utf8.h"

namespace {

bool is_control(char32_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The bytes of text at i: the length of a character that may be shown as it
// is, or 0 when its bytes must be escaped.
size_t plain_at(const std::string& text, size_t i, size_t* taken)
{
    char32_t u;
    *taken = utf8_char(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i, &u);
    return u == utf8_bad || is_control(u) ? 0 : *taken;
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
