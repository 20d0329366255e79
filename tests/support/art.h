// Helpers for the tests of a page's other formats.
#pragma once

#include <ostream>
#include <string>

#include "formats.h"

inline std::ostream& operator<<(std::ostream& o, const tsym& s)
{
    return o << "{" << int(s.sym) << ", " << s.attr << "}";
}

using treader = int (*)(const unsigned char*, size_t, tart&);

// Runs a reader on the bytes of s: did it give a page?
inline bool read_art(treader reader, const std::string& s, tart& art)
{
    return reader(reinterpret_cast<const unsigned char*>(s.data()), s.size(), art) == result_ok;
}

inline void fill_page(tpage& page, tsym cell)
{
    for (auto& row : page)
        for (auto& c : row)
            c = cell;
}

// Every glyph and every attribute 0..255 somewhere, neighbours differing.
inline void varied_page(tpage& page)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            int i = y * screenw + x;
            page[y][x] = tsym{static_cast<uint8_t>(i % 256), (i / 5 * 53 + i % 3) % 256};
        }
}

// Where two pages differ first, or "" when they are the same.
inline std::string page_diff(const tpage& a, const tpage& b)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            if (a[y][x] != b[y][x])
                return "cell " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a[y][x].sym) +
                       "/" + std::to_string(a[y][x].attr) + " vs " + std::to_string(b[y][x].sym) + "/" +
                       std::to_string(b[y][x].attr);
    return "";
}
