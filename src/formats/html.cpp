// HTML: one standalone page, the cells in one pre, a span for each run of
// one attribute, the colours as classes of the 16 VGA colours.
#include <cstdio>
#include <string>

#include "colors.h"
#include "cp437.h"
#include "formats.h"
#include "utf8.h"

namespace {

// Text in an HTML page: the markup's characters as references, each byte
// that is not part of a well-formed UTF-8 character as U+FFFD, and no
// control code (a tab apart).
void escaped(std::string& out, const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n;
    for (size_t i = 0; i < text.size(); i += n) {
        char32_t u;
        n = utf8_char(p, text.size(), i, &u);
        if (u == utf8_bad) {
            out += "\xEF\xBF\xBD";
            n = 1;
        } else if (u == '&') {
            out += "&amp;";
        } else if (u == '<') {
            out += "&lt;";
        } else if (u == '>') {
            out += "&gt;";
        } else if (u == '"') {
            out += "&quot;";
        } else if (u == '\t' || (u >= 0x20 && u != 0x7F && (u < 0x80 || u > 0x9F))) {
            out.append(text, i, n);
        }
    }
}

void glyph(std::string& out, unsigned char g)
{
    char u[3];
    int n = cp437_utf8(g, u);
    if (n == 1)
        escaped(out, std::string(u, 1));
    else
        out.append(u, static_cast<size_t>(n));
}

std::string style()
{
    std::string s =
        "body { margin: 0; padding: 1em; background: #000; }\n"
        "pre { display: inline-block; margin: 0; font-size: 16px; line-height: 19px;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Liberation Mono\",\n"
        "                   \"Noto Sans Mono\", \"Courier New\", monospace; }\n"
        // A run's background fills its row and no more: a row is as tall as
        // a glyph with its accents and descenders, so none of them is
        // painted over by the next row's background.
        "pre span { display: inline-block; height: 19px; vertical-align: top; }\n";
    char rule[64];
    for (int c = 0; c < 16; c++) {
        std::snprintf(rule, sizeof rule, ".f%d { color: #%06X; }\n", c, static_cast<unsigned>(color_rgb[c]));
        s += rule;
    }
    for (int c = 0; c < 16; c++) {
        std::snprintf(rule, sizeof rule, ".b%d { background: #%06X; }\n", c, static_cast<unsigned>(color_rgb[c]));
        s += rule;
    }
    return s;
}

}  // namespace

std::string html_write(const tpage& page, const std::string& title)
{
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    escaped(out, title);
    out += "</title>\n<style>\n" + style() + "</style>\n</head>\n<body>\n<pre>";
    for (const auto& row : page) {
        int attr = -1;
        for (const tsym& cell : row) {
            int a = cell.attr & 0xFF;
            if (a != attr) {
                if (attr >= 0)
                    out += "</span>";
                out += "<span class=\"f" + std::to_string(a & 0xF) + " b" + std::to_string(a >> 4) + "\">";
                attr = a;
            }
            glyph(out, cell.sym);
        }
        out += "</span>\n";
    }
    out += "</pre>\n</body>\n</html>\n";
    return out;
}
