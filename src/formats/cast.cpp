/*
 * Records screens as an asciicast: a JSON header line, then one line per output event. cast_start
 * has to run first, as it empties the output and resets the terminal state. cast_frame then
 * compares each screen with the last one recorded, and passes the resulting terminal codes through
 * json_string into an event.
 */
#include "cast.h"

#include <cstdio>
#include <cstring>

#include "utf8.h"

namespace {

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
        } else {
            // A byte that is not part of a well-formed character is one
            // U+FFFD, as players and browsers show it.
            char32_t u;
            size_t n = utf8_char(p, s.size(), i, &u);
            if (u == utf8_bad) {
                out += "\\ufffd";
                // Only one byte is passed over, so reading picks up again at the very next one.
                i++;
            } else {
                out.append(s, i, n);
                i += n;
            }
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
    head += std::to_string(screenw) + ", \"height\": " + std::to_string(screenh);
    // Zero or less leaves the field out of the header.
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

void cast_frame(cast_writer& c, long long ms, const tsym cells[][screenw], int cursor, bool visible)
{
    if (cursor >= screenw * screenh)
        cursor = screenw * screenh - 1;
    std::string& d = c.data;
    d.clear();
    // No frame is recorded yet, so the player's screen is cleared and nullptr stands in for
    // c.shown below.
    if (!c.started) {
        d += "\033[0m\033[2J";
        c.term.attr = -1;
    }
    sgr_changes(d, c.term, c.started ? c.shown : nullptr, cells);
    // Noted before any cursor code is added: drawing moves the terminal's cursor, so a visible one
    // must be put back even when its cell is unchanged.
    bool drawn = !d.empty();
    if (visible && (drawn || cursor != c.cursor || !c.cursor_visible || !c.started))
        sgr_goto(d, c.term, cursor % screenw, cursor / screenw);
    if (visible != c.cursor_visible || !c.started)
        d += visible ? "\033[?25h" : "\033[?25l";
    // Nothing changed, so no event is written. A hidden cursor's move is not stored either, but
    // showing it again always positions it.
    if (d.empty())
        return;
    std::memcpy(c.shown, cells, sizeof c.shown);
    c.cursor = cursor;
    c.cursor_visible = visible;
    c.started = true;
    char time[40];
    // Milliseconds become seconds with three decimals: 12005 gives 12.005.
    std::snprintf(time, sizeof time, "[%lld.%03lld,\"o\",", ms / 1000, ms % 1000);
    std::string line = time;
    json_string(line, d);
    line += ']';
    write_line(c, line);
}
