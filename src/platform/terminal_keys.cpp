#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstring>

#include "cp437.h"
#include "terminal_keys.h"

// One table, like a console's own: curses key -> prefix and code.
static const struct {
    int curses_key;
    int prefix;
    int code;
} key_table[] = {
    {KEY_UP, 224, 72},        {KEY_DOWN, 224, 80},      {KEY_LEFT, 224, 75},
    {KEY_RIGHT, 224, 77},     {KEY_HOME, 224, 71},      {KEY_END, 224, 79},
    {KEY_PPAGE, 224, 73},     {KEY_NPAGE, 224, 81},     {KEY_IC, 224, 82},
    {KEY_DC, 224, 83},        {KEY_F(1), 0, 59},        {KEY_F(2), 0, 60},
    {KEY_F(3), 0, 61},        {KEY_F(4), 0, 62},        {KEY_F(5), 0, 63},
    {KEY_F(6), 0, 64},        {KEY_F(7), 0, 65},        {KEY_F(8), 0, 66},
    {KEY_F(9), 0, 67},        {KEY_F(10), 0, 68},       {KEY_F(11), 224, 133},
    {KEY_F(12), 224, 134},    {KEY_A1, 224, 71},        {KEY_C1, 224, 79},
    {KEY_A3, 224, 73},        {KEY_C3, 224, 81},
    // Single codes.
    {KEY_BACKSPACE, -1, 8},   {KEY_ENTER, -1, 13},      {KEY_BTAB, -1, -1},
};

int term_key_codes(int curses_key, int out[2])
{
    for (const auto& k : key_table) {
        if (k.curses_key != curses_key)
            continue;
        if (k.code < 0)
            return 0;
        if (k.prefix < 0) {
            out[0] = k.code;
            return 1;
        }
        out[0] = k.prefix;
        out[1] = k.code;
        return 2;
    }
    return 0;
}

// Cursor keys in the terminal's normal mode, for terminals that send them
// although keypad mode asked for the other form that curses knows.
static const struct {
    const char* tail;  // after the Escape
    int code;
} plain_cursor_keys[] = {
    {"[A", 72}, {"[B", 80}, {"[D", 75}, {"[C", 77}, {"[H", 71}, {"[F", 79},
    {"OA", 72}, {"OB", 80}, {"OD", 75}, {"OC", 77}, {"OH", 71}, {"OF", 79},
};

// Reads the rest of an escape sequence that curses did not know: CSI
// parameters and intermediates up to a final byte, or the byte after SS3.
// A cursor key gives its codes; any other sequence gives none.
static int finish_sequence(wint_t introducer, int out[2])
{
    char tail[16] = {static_cast<char>(introducer)};
    int len = 1;
    wint_t c;
    while (wget_wch(stdscr, &c) == OK) {
        if (len < 15)
            tail[len++] = static_cast<char>(c);
        if (introducer == 'O' || (c >= 0x40 && c <= 0x7E))
            break;
    }
    tail[len] = 0;
    for (const auto& k : plain_cursor_keys)
        if (std::strcmp(k.tail, tail) == 0) {
            out[0] = 224;
            out[1] = k.code;
            return 2;
        }
    return 0;
}

int term_decode(int out[2])
{
    wint_t c;
    int r = wget_wch(stdscr, &c);
    if (r == ERR)
        return -1;
    if (r == KEY_CODE_YES)
        return term_key_codes(static_cast<int>(c), out);
    if (c == 27) {
        // curses has waited its escape delay: more bytes at once mean a key
        // it does not know, which gives no code, never a stray Escape.
        wint_t next;
        if (wget_wch(stdscr, &next) == ERR) {
            out[0] = 27;
            return 1;
        }
        if (next == '[' || next == 'O')
            return finish_sequence(next, out);
        return 0;
    }
    if (c == 127) {  // most terminals send DEL for Backspace
        out[0] = 8;
        return 1;
    }
    if (c == '\n') {
        out[0] = 13;
        return 1;
    }
    if (c < 128) {
        out[0] = static_cast<int>(c);
        return 1;
    }
    int glyph = cp437_from_unicode(static_cast<char32_t>(c));
    if (glyph < 0)
        return 0;
    out[0] = glyph;
    return 1;
}
