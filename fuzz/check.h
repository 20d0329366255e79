// The checks of the fuzz targets: a failed one says what and where on
// standard error and aborts, which libFuzzer reports as a crash and keeps
// the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "cell.h"

inline void expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

inline void expect_same_page(const tpage& got, const tpage& want, const char* what)
{
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++)
            if (got[y][x].sym != want[y][x].sym || got[y][x].attr != want[y][x].attr) {
                std::fprintf(stderr, "check failed: %s: cell (%d, %d) is %d/%d, expected %d/%d\n", what, x, y,
                             got[y][x].sym, got[y][x].attr, want[y][x].sym, want[y][x].attr);
                std::abort();
            }
}
