#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstring>

#include "cp437.h"
#include "keys.h"
#include "terminal_keys.h"

// A key of one code has no prefix; a key the program ignores has no code.
constexpr int single_code = -1;
constexpr int no_code = -1;

// One table, like a console's own: curses key -> prefix and code.
static const struct {
    int curses_key;
    int prefix;
    int code;
} key_table[] = {
    {KEY_UP, key_extended, key_up},
    {KEY_DOWN, key_extended, key_down},
    {KEY_LEFT, key_extended, key_left},
    {KEY_RIGHT, key_extended, key_right},
    {KEY_HOME, key_extended, key_home},
    {KEY_END, key_extended, key_end},
    {KEY_PPAGE, key_extended, key_page_up},
    {KEY_NPAGE, key_extended, key_page_down},
    {KEY_IC, key_extended, key_insert},
    {KEY_DC, key_extended, key_delete},
    {KEY_F(1), key_function, key_f1},
    {KEY_F(2), key_function, key_f1 + 1},
    {KEY_F(3), key_function, key_f1 + 2},
    {KEY_F(4), key_function, key_f1 + 3},
    {KEY_F(5), key_function, key_f1 + 4},
    {KEY_F(6), key_function, key_f1 + 5},
    {KEY_F(7), key_function, key_f1 + 6},
    {KEY_F(8), key_function, key_f1 + 7},
    {KEY_F(9), key_function, key_f1 + 8},
    {KEY_F(10), key_function, key_f1 + 9},
    {KEY_F(11), key_extended, key_f11},
    {KEY_F(12), key_extended, key_f12},
    // The keypad's corners, where the terminal sends them apart.
    {KEY_A1, key_extended, key_home},
    {KEY_C1, key_extended, key_end},
    {KEY_A3, key_extended, key_page_up},
    {KEY_C3, key_extended, key_page_down},
    // Single codes.
    {KEY_BACKSPACE, single_code, key_backspace},
    {KEY_ENTER, single_code, key_enter},
    {KEY_BTAB, single_code, no_code},
};

int term_key_codes(int curses_key, int out[2])
{
    for (const auto& k : key_table) {
        if (k.curses_key != curses_key)
            continue;
        if (k.code == no_code)
            return 0;
        if (k.prefix == single_code) {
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
    {"[A", key_up}, {"[B", key_down}, {"[D", key_left}, {"[C", key_right}, {"[H", key_home}, {"[F", key_end},
    {"OA", key_up}, {"OB", key_down}, {"OD", key_left}, {"OC", key_right}, {"OH", key_home}, {"OF", key_end},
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
            out[0] = key_extended;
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
    if (c == key_escape) {
        // curses has waited its escape delay: more bytes at once mean a key
        // it does not know, which gives no code, never a stray Escape.
        wint_t next;
        if (wget_wch(stdscr, &next) == ERR) {
            out[0] = key_escape;
            return 1;
        }
        if (next == '[' || next == 'O')
            return finish_sequence(next, out);
        return 0;
    }
    if (c == 127) {  // most terminals send DEL for Backspace
        out[0] = key_backspace;
        return 1;
    }
    if (c == '\n') {
        out[0] = key_enter;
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
