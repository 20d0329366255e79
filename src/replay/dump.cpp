// The screen as text, for dweller-replay's records and the tests' golden
// screens.
#include "dump.h"

#include <cstring>

#include "cp437.h"
#include "screen.h"

namespace {

// The UTF-8 form of every glyph byte, made once: its bytes and its length.
struct tglyph_utf8 {
    char bytes[4];
    int n;
};

struct tglyph_utf8_table {
    tglyph_utf8 glyphs[256];
};

tglyph_utf8_table make_glyph_utf8_table()
{
    tglyph_utf8_table t{};
    for (int b = 0; b < 256; b++)
        t.glyphs[b].n = cp437_utf8(static_cast<unsigned char>(b), t.glyphs[b].bytes);
    return t;
}

const tglyph_utf8* glyph_utf8_table()
{
    static const tglyph_utf8_table table = make_glyph_utf8_table();
    return table.glyphs;
}

// Row y as UTF-8 at out, which has room for 3 bytes a cell; returns the end.
char* put_row(int y, char* out)
{
    const tglyph_utf8* utf8 = glyph_utf8_table();
    for (int x = 0; x < screenw; x++) {
        const tglyph_utf8& u = utf8[screen.cells[y][x].sym];
        std::memcpy(out, u.bytes, 3);
        out += u.n;
    }
    return out;
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

std::string screen_row(int y)
{
    char row[screenw * 3];
    return std::string(row, put_row(y, row));
}

void screen_append_text(std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + screenh * (screenw * 3 + 1));
    char* end = out.data() + start;
    for (int y = 0; y < screenh; y++) {
        end = put_row(y, end);
        *end++ = '\n';
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void screen_append_attrs(std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + screenh * (screenw * 4 + 1));
    char* p = out.data() + start;
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++) {
            const unsigned a = screen.cells[y][x].attr;
            p[0] = hex_digits[a >> 12];
            p[1] = hex_digits[(a >> 8) & 0xF];
            p[2] = hex_digits[(a >> 4) & 0xF];
            p[3] = hex_digits[a & 0xF];
            p += 4;
        }
        *p++ = '\n';
    }
}

std::string screen_text()
{
    std::string s;
    screen_append_text(s);
    return s;
}

std::string screen_attrs()
{
    std::string s;
    screen_append_attrs(s);
    return s;
}
