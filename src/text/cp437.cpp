#include "cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utf8.h"

int cp437_utf8(unsigned char b, char* out)
{
    return utf8_put(cp437_unicode[b], out);
}

int cp437_from_unicode(char32_t u)
{
    // Glyph 0 and 32 both show as a blank; a typed blank is 32. Every other
    // glyph has a character of its own, so a sorted table answers.
    using tentry = std::pair<char32_t, int>;
    static const std::array<tentry, 255> table = [] {
        std::array<tentry, 255> t;
        for (int b = 1; b < 256; b++)
            t[static_cast<size_t>(b - 1)] = {cp437_unicode[b], b};
        std::sort(t.begin(), t.end());
        return t;
    }();
    auto it = std::lower_bound(table.begin(), table.end(), tentry{u, 0});
    return it != table.end() && it->first == u ? it->second : -1;
}
