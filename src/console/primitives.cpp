// The lowest layer of output: every text and single cell goes through here.
#include <cstring>

#include "console.h"

bool gotoXY(int x, int y)
{
    if (x < 0 || x > 80 || y < 0 || y > 24)
        return false;
    con_goto(x, y);
    return true;
}

int set_color(int color)
{
    if (color < 0 || color > 255)
        return 0;
    con_attr(color);
    return 1;
}

int set_default_color()
{
    return set_color(7);
}

// The write happens whatever the colour and position calls said: a refused
// one leaves the attribute or the cursor as it was.
static int put_bytes(int x, int y, const char* bytes, int n, int color)
{
    if (color < 0)
        set_default_color();
    else
        set_color(color);
    gotoXY(x, y);
    con_write(bytes, n);
    set_default_color();
    return 1;
}

int PutXY(int x, int y, char ch, int color)
{
    return put_bytes(x, y, &ch, 1, color);
}

int PutsXY(int x, int y, const char* text, int color)
{
    return put_bytes(x, y, text, static_cast<int>(std::strlen(text)), color);
}

int PutSym(tsym s, int x, int y)
{
    return PutXY(x, y, static_cast<char>(s.sym), s.attr);
}

bool SetCursor(int size, bool visible)
{
    con_cursor(size, visible);
    return true;
}
