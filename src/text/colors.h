// The 16 console colours as terminals and pictures show them. A console
// colour is 4 bits: bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity.
#pragma once

#include <cstdint>

// The terminal's colour number (SGR 30 + n for n < 8, 90 + n - 8 above;
// curses' COLOR_* the same) of console colour c, 0..15: the terminal orders
// the bits red, green, blue, so bits 0 and 2 swap.
int color_terminal(int c);

// The standard VGA text-mode palette, 0xRRGGBB, by console colour (6 is brown).
extern const uint32_t color_rgb[16];
