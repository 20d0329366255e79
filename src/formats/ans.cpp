// ANSI art: code page 437 glyph bytes with escape sequences for colours and
// cursor moves, ended by a 26 and usually a SAUCE record that gives the
// width. Read through the canvas; written as 80 full cells a row, so that
// viewers that wrap at once and terminals that wait line it up alike.
#include <string>

#include "canvas.h"
#include "colors.h"

namespace {

// Glyphs that viewers act on instead of showing.
bool ansi_can_hold(unsigned char g)
{
    return g != 7 && g != 8 && g != 9 && g != 10 && g != 13 && g != 26 && g != 27;
}

// What the viewer draws in: base colours 0..7 with bold and blink (iCE)
// adding the intensity.
struct tpen {
    int fg, bg;
    bool bold, blink;
};

void add_param(std::string& params, int v)
{
    if (!params.empty())
        params += ';';
    params += std::to_string(v);
}

// The SGR codes from pen to attr, changing only what differs; SGR 0 first
// when bold or blink must go, since ANSI.SYS-era viewers know no 22 and 25.
void pen_to(std::string& out, tpen& pen, int attr)
{
    int fg = attr & 0xF, bg = (attr >> 4) & 0xF;
    bool bold = fg & 8, blink = bg & 8;
    std::string params;
    if ((pen.bold && !bold) || (pen.blink && !blink)) {
        add_param(params, 0);
        pen = tpen{7, 0, false, false};
    }
    if (bold && !pen.bold)
        add_param(params, 1);
    if (blink && !pen.blink)
        add_param(params, 5);
    if ((fg & 7) != pen.fg)
        add_param(params, 30 + color_terminal(fg & 7));
    if ((bg & 7) != pen.bg)
        add_param(params, 40 + color_terminal(bg & 7));
    pen = tpen{fg & 7, bg & 7, bold, blink};
    if (!params.empty())
        out += "\033[" + params + "m";
}

}  // namespace

int ans_read(const unsigned char* data, size_t size, tart& art)
{
    art = tart{};
    size_t end = sauce_read(data, size, art.sauce);
    int width = screenw;
    if (art.sauce.present && art.sauce.data_type == 1 && art.sauce.tinfo[0] > 0)
        width = art.sauce.tinfo[0];
    tcanvas c;
    canvas_start(c, art, width);
    for (size_t at = 0; at < end;) {
        unsigned char b = data[at];
        if (b == 26)
            break;
        if (b == 27) {
            at = canvas_escape(c, data, end, at);
            continue;
        }
        if (b == '\r')
            canvas_cr(c);
        else if (b == '\n')
            canvas_lf(c);
        else
            canvas_glyph(c, b);
        at++;
    }
    canvas_end(c);
    return result_ok;
}

std::string ans_write(const tpage& page, tsauce sauce, tans_report& report)
{
    report = tans_report{};
    std::string out = "\033[0m";
    tpen pen{7, 0, false, false};
    bool ice = false;
    for (const auto& row : page)
        for (const tsym& cell : row) {
            if (cell.attr < 0 || cell.attr > 255)
                report.wide_attrs++;
            int attr = cell.attr & 0xFF;
            ice = ice || (attr & 0x80);
            pen_to(out, pen, attr);
            if (ansi_can_hold(cell.sym)) {
                out += static_cast<char>(cell.sym);
            } else {
                out += ' ';
                report.blanked++;
            }
        }
    out += "\033[0m";
    sauce.file_size = static_cast<uint32_t>(out.size());
    sauce.data_type = 1;
    sauce.file_type = 1;
    sauce.tinfo[0] = screenw;
    sauce.tinfo[1] = screenh;
    if (ice)
        sauce.flags |= sauce_ice;
    else
        sauce.flags &= ~sauce_ice;
    out += static_cast<char>(26);
    out += sauce_bytes(sauce);
    return out;
}
