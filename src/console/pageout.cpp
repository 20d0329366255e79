// Whole pages and rectangles of cells, each in one block write.
#include "console.h"

int PageOut(const tpage& page)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            PutSym(page[y][x], x, y);
    return 1;
}

// A page is already a buffer of console cells, 80 to a row: the block write
// keeps each attribute's low 16 bits, as the console's cells do.
bool PageOut2(const tpage& page)
{
    BufferOut(&page[0][0], con_rect{0, 0, screenw - 1, screenh - 1});
    return true;
}

bool BufferOut(const tsym* buffer, con_rect region)
{
    con_block(buffer, region);
    return true;
}
