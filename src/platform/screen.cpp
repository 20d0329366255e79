// The console screen buffer. The system changes it at once, as it would a
// console; backends present it when the program is about to block.
#include "screen.h"

#include <cstdio>
#include <cstring>

#include "cp437.h"

screen_state screen;

static constexpr int screen_cells = con_w * con_h;

static void screen_changed()
{
    screen.version++;
}

void screen_reset()
{
    for (auto& row : screen.cells)
        for (auto& c : row)
            c = con_cell{32, 7};
    screen.cursor = 0;
    screen.attr = 7;
    screen.cursor_size = 25;
    screen.cursor_visible = true;
    screen.title[0] = 0;
    screen_changed();
}

int screen_cursor_cell()
{
    return screen.cursor < screen_cells ? screen.cursor : screen_cells - 1;
}

void con_goto(int x, int y)
{
    // The buffer is exactly 80 x 25: like a console's, it refuses a cursor
    // position outside itself and the cursor stays where it was.
    if (x < 0 || x >= con_w || y < 0 || y >= con_h)
        return;
    screen.cursor = y * con_w + x;
    screen_changed();
}

void con_attr(int attr)
{
    screen.attr = attr;
}

void con_cursor(int size, bool visible)
{
    screen.cursor_size = size;
    screen.cursor_visible = visible;
    screen_changed();
}

void con_write(const char* bytes, int n)
{
    for (int i = 0; i < n && screen.cursor < screen_cells; i++, screen.cursor++) {
        con_cell& c = screen.cells[screen.cursor / con_w][screen.cursor % con_w];
        c.ch = static_cast<unsigned char>(bytes[i]);
        c.attr = static_cast<uint16_t>(screen.attr);
    }
    screen_changed();
}

void con_block(const con_cell* cells, con_rect r)
{
    int left = r.left < 0 ? 0 : r.left;
    int top = r.top < 0 ? 0 : r.top;
    int right = r.right >= con_w ? con_w - 1 : r.right;
    int bottom = r.bottom >= con_h ? con_h - 1 : r.bottom;
    // The source is an 80 x 25 buffer read from its origin: it clips too.
    if (right > r.left + con_w - 1)
        right = r.left + con_w - 1;
    if (bottom > r.top + con_h - 1)
        bottom = r.top + con_h - 1;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            const con_cell& src = cells[(y - r.top) * con_w + (x - r.left)];
            screen.cells[y][x] = con_cell{static_cast<uint16_t>(src.ch & 0xFF), src.attr};
        }
    screen_changed();
}

void con_title(const char* title)
{
    std::snprintf(screen.title, sizeof screen.title, "%s", title);
    screen_changed();
}

void con_clear()
{
    for (auto& row : screen.cells)
        for (auto& c : row)
            c = con_cell{32, 7};
    screen.cursor = 0;
    screen_changed();
}

void con_pause()
{
    static const char prompt[] = "Press any key to continue . . . ";
    con_write(prompt, sizeof prompt - 1);
    key_read();
}

std::string screen_row(int y)
{
    std::string s;
    for (int x = 0; x < con_w; x++) {
        char u[4];
        s.append(u, cp437_utf8(static_cast<unsigned char>(screen.cells[y][x].ch), u));
    }
    return s;
}

std::string screen_text()
{
    std::string s;
    for (int y = 0; y < con_h; y++)
        s += screen_row(y) + '\n';
    return s;
}

std::string screen_attrs()
{
    std::string s;
    for (int y = 0; y < con_h; y++) {
        for (int x = 0; x < con_w; x++) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", screen.cells[y][x].attr);
            s += hex;
        }
        s += '\n';
    }
    return s;
}
