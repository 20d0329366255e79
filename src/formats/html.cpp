// HTML: one standalone page, the cells in one pre, a span for each run of
// one attribute, the colours as classes of the 16 VGA colours.
#include <cstdio>
#include <string>

#include "colors.h"
#include "cp437.h"
#include "formats.h"

namespace {

void escaped(std::string& out, const std::string& text)
{
    for (char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(ch) >= 32 || ch == '\t')
            out += ch;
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
        "pre { display: inline-block; margin: 0; font-size: 16px; line-height: 1;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Liberation Mono\",\n"
        "                   \"Noto Sans Mono\", \"Courier New\", monospace; }\n";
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
