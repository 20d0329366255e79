// Whole pages and rectangles of cells, each in one block write.
#include "console.h"

int PageOut(const tpage& page)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            PutSym(page[y][x], x, y);
    return 1;
}

bool PageOut2(const tpage& page)
{
    con_cell buffer[screenw * screenh];
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            buffer[y * screenw + x] = con_cell{page[y][x].sym, static_cast<uint16_t>(page[y][x].attr)};
    BufferOut(buffer, con_rect{0, 0, screenw - 1, screenh - 1});
    return true;
}

bool BufferOut(const con_cell* buffer, con_rect region)
{
    con_block(buffer, region);
    return true;
}
