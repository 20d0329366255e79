// The close ASCII character for each glyph byte, for terminals that cannot
// show Unicode. Line-drawing glyphs have curses' own characters first
// (terminal.cpp); this table is the last resort. The shades and blocks that
// art draws side by side are told apart: the full block '#', its halves
// _ [ ] ", the shades : % & from light to dark (a title's letters and their
// shadow, the water's three shades).
#include "cp437.h"

const char cp437_ascii[256] = {
    /* 0_ */ ' ', 'o', 'o', 'v', '*', '*', '*', '*', 'o', 'o', 'o', 'o', 'o', 'd', 'd', '*',
    /* 1_ */ '>', '<', '|', '!', 'P', 'S', '_', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v',
    /* 2_ */ ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    /* 3_ */ '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    /* 4_ */ '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    /* 5_ */ 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    /* 6_ */ '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    /* 7_ */ 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^',
    /* 8_ */ 'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    /* 9_ */ 'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',
    /* A_ */ 'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '%', '%', '!', '<', '>',
    /* B_ */ ':', '%', '&', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
    /* C_ */ '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '-', '+', '+',
    /* D_ */ '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '_', '[', ']', '"',
    /* E_ */ 'a', 'B', 'G', 'p', 'E', 'o', 'u', 't', 'O', 'O', 'O', 'd', '8', 'o', 'e', 'n',
    /* F_ */ '=', '+', '>', '<', '(', ')', '/', '~', 'o', '.', '.', 'V', 'n', '2', 'o', ' ',
};
