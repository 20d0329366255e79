#include "cast.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the UTF-8 sequence at s[i] (at most n bytes), 0 if it is
// not one.
int utf8_length(const unsigned char* s, size_t n)
{
    int len = s[0] < 0x80 ? 1 : s[0] >= 0xC2 && s[0] < 0xE0 ? 2 : s[0] >= 0xE0 && s[0] < 0xF0 ? 3
            : s[0] >= 0xF0 && s[0] < 0xF5 ? 4 : 0;
    if (len == 0 || static_cast<size_t>(len) > n)
        return 0;
    for (int i = 1; i < len; i++)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0) ||
        (s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90))
        return 0;
    return len;
}

void write_line(cast_writer& c, const std::string& line)
{
    c.out += line;
    c.out += '\n';
}

}  // namespace

void json_string(std::string& out, const std::string& s)
{
    out += '"';
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = p[i];
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            i++;
        } else if (b == '\n' || b == '\r' || b == '\b' || b == '\t') {
            out += '\\';
            out += b == '\n' ? 'n' : b == '\r' ? 'r' : b == '\b' ? 'b' : 't';
            i++;
        } else if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
            i++;
        } else if (int n = utf8_length(p + i, s.size() - i)) {
            out.append(s, i, static_cast<size_t>(n));
            i += static_cast<size_t>(n);
        } else {
            out += "\\ufffd";
            i++;
        }
    }
    out += '"';
}

void cast_start(cast_writer& c, const std::string& title, double idle_limit)
{
    c.out.clear();
    c.started = false;
    sgr_mode mode{true, true};
    mode.cast = true;
    c.term = sgr_start(mode);
    std::string head = "{\"version\": 2, \"width\": ";
    head += std::to_string(con_w) + ", \"height\": " + std::to_string(con_h);
    if (idle_limit > 0) {
        char number[64];
        std::snprintf(number, sizeof number, ", \"idle_time_limit\": %g", idle_limit);
        head += number;
    }
    head += ", \"title\": ";
    json_string(head, title);
    head += ", \"env\": {\"TERM\": \"xterm-256color\"}}";
    write_line(c, head);
}

void cast_frame(cast_writer& c, long long ms, const con_cell cells[][con_w], int cursor, bool visible)
{
    if (cursor >= con_w * con_h)
        cursor = con_w * con_h - 1;
    std::string& d = c.data;
    d.clear();
    if (!c.started) {
        d += "\033[0m\033[2J";
        c.term.attr = -1;
    }
    sgr_changes(d, c.term, c.started ? c.shown : nullptr, cells);
    bool drawn = !d.empty();
    if (visible && (drawn || cursor != c.cursor || !c.cursor_visible || !c.started))
        sgr_goto(d, c.term, cursor % con_w, cursor / con_w);
    if (visible != c.cursor_visible || !c.started)
        d += visible ? "\033[?25h" : "\033[?25l";
    if (d.empty())
        return;
    std::memcpy(c.shown, cells, sizeof c.shown);
    c.cursor = cursor;
    c.cursor_visible = visible;
    c.started = true;
    char time[40];
    std::snprintf(time, sizeof time, "[%lld.%03lld,\"o\",", ms / 1000, ms % 1000);
    std::string line = time;
    json_string(line, d);
    line += ']';
    write_line(c, line);
}
