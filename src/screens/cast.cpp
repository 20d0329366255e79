#include "cast.h"

#include <cstring>

#include "json_escapes.h"
#include "utf8.h"

namespace {

// Appends the size bytes at s to out as a JSON string. Bytes from 0x80 on
// go as they are where they are well-formed UTF-8; with trusted (the SGR
// writer's own bytes, which are) they are not checked.
template <bool trusted>
void append_json(std::string& out, const unsigned char* p, size_t size)
{
    out += '"';
    // Made on the stack, a block of the bytes at a time: a byte takes six at
    // most (each escape is copied whole, eight bytes, and its length kept),
    // a character four.
    const size_t block = 64;
    char piece[block * 8 + 8];
    for (size_t i = 0; i < size;) {
        size_t end = size - i < block ? size : i + block;
        int n = 0;
        while (i < end) {
            unsigned char b = p[i];
            if (trusted || b < 0x80) {
                std::memcpy(piece + n, json_escapes.bytes[b], 8);
                n += json_escapes.bytes[b][7];
                i++;
            } else {
                // A byte that is not part of a well-formed character is one
                // U+FFFD, as players and browsers show it; a C1 control code
                // is escaped as C0 ones are, never written as it is.
                char32_t u;
                const size_t len = utf8_char(p, size, i, &u);
                if (u == utf8_bad) {
                    std::memcpy(piece + n, "\\ufffd", 6);
                    n += 6;
                    i++;
                } else if (u <= 0x9F) {
                    static const char hex[] = "0123456789abcdef";
                    std::memcpy(piece + n, "\\u00", 4);
                    piece[n + 4] = hex[u >> 4];
                    piece[n + 5] = hex[u & 15];
                    n += 6;
                    i += len;
                } else {
                    for (size_t k = 0; k < len; k++)
                        piece[n++] = static_cast<char>(p[i++]);
                }
            }
        }
        out.append(piece, static_cast<size_t>(n));
    }
    out += '"';
}

}  // namespace

void json_string(std::string& out, const std::string& s)
{
    append_json<false>(out, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

void cast_start(cast_writer& c, const std::string& title, const char* idle_limit)
{
    c.out.clear();
    c.started = false;
    sgr_mode mode{true, true};
    mode.cast = true;
    c.term = sgr_start(mode);
    c.out += "{\"version\": 2, \"width\": ";
    c.out += std::to_string(screenw) + ", \"height\": " + std::to_string(screenh);
    if (idle_limit) {
        c.out += ", \"idle_time_limit\": ";
        c.out += idle_limit;
    }
    c.out += ", \"title\": ";
    json_string(c.out, title);
    c.out += ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
}

void cast_frame(cast_writer& c, long long ms, const tsym cells[][screenw], int cursor, bool visible)
{
    if (cursor >= screenw * screenh)
        cursor = screenw * screenh - 1;
    std::string& d = c.data;
    d.clear();
    if (!c.started) {
        d += "\033[0m\033[2J";
        c.term.attr = -1;
        std::memcpy(c.shown, cells, sizeof c.shown);
    }
    sgr_changes(d, c.term, c.started ? c.shown : nullptr, cells);
    bool drawn = !d.empty();
    if (visible && (drawn || cursor != c.cursor || !c.cursor_visible || !c.started))
        sgr_goto(d, c.term, cursor % screenw, cursor / screenw);
    if (visible != c.cursor_visible || !c.started)
        d += visible ? "\033[?25h" : "\033[?25l";
    if (d.empty())
        return;
    c.cursor = cursor;
    c.cursor_visible = visible;
    c.started = true;
    c.out += '[';
    c.out += std::to_string(ms / 1000);
    const char fraction[] = {'.', static_cast<char>('0' + ms / 100 % 10), static_cast<char>('0' + ms / 10 % 10),
                             static_cast<char>('0' + ms % 10), ',', '"', 'o', '"', ','};
    c.out.append(fraction, sizeof fraction);
    // The SGR writer writes only its glyphs' UTF-8 and escape sequences.
    append_json<true>(c.out, reinterpret_cast<const unsigned char*>(d.data()), d.size());
    c.out += "]\n";
}
