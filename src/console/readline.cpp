// Lines typed by the user, echoed into the screen buffer at the cursor, and
// the words and numbers read from them. What is left of a line after a number
// stays for the next read, as it would on a standard input stream.
#include "readline.h"

#include <climits>
#include <cstring>

#include "platform.h"

static constexpr int line_cap = sizeof treadline::text;

static treadline line;

void readline_reset()
{
    line.len = 0;
    line.pos = 0;
}

treadline readline_state()
{
    return line;
}

void readline_restore(const treadline& state)
{
    line = state;
}

// Takes back the echo of the last byte typed: the cell before the cursor
// becomes blank again, in the current attribute, and the cursor goes back to it.
static void unecho_one()
{
    const int at = con_where() - 1;
    con_goto(at % screenw, at / screenw);
    con_write(" ", 1);
    con_goto(at % screenw, at / screenw);
}

// Reads one line into `line`.
static void type_line()
{
    line.len = 0;
    line.pos = 0;
    int shown = 0;  // typed bytes that found a cell on the screen
    for (;;) {
        int k = key_read();
        if (k == key_enter)
            return;
        if (k == key_function || k == key_extended) {  // its second code goes too
            key_read();
            continue;
        }
        if (k == key_backspace || k == key_escape) {  // one byte, or the whole line
            int n = k == key_backspace ? 1 : line.len;
            for (; n > 0 && line.len > 0; n--) {
                if (line.len == shown) {
                    unecho_one();
                    shown--;
                }
                line.len--;
            }
            continue;
        }
        if (k == key_tab)
            k = ' ';
        if (k < 32 || k == 127 || line.len == line_cap)
            continue;
        line.text[line.len++] = static_cast<unsigned char>(k);
        if (con_where() < screenw * screenh) {
            char b = static_cast<char>(k);
            con_write(&b, 1);
            shown++;
        }
    }
}

static bool is_blank(unsigned char c)
{
    return c == ' ';
}

// Moves to the next byte that is not white space, typing new lines as needed.
static void skip_blanks()
{
    for (;;) {
        while (line.pos < line.len && is_blank(line.text[line.pos]))
            line.pos++;
        if (line.pos < line.len)
            return;
        type_line();
    }
}

static void drop_line()
{
    line.pos = line.len;
}

int read_word(char* out, int cap)
{
    skip_blanks();
    int start = line.pos;
    while (line.pos < line.len && !is_blank(line.text[line.pos]))
        line.pos++;
    int n = line.pos - start;
    int kept = n < cap - 1 ? n : cap - 1;
    std::memcpy(out, line.text + start, static_cast<size_t>(kept));
    out[kept] = 0;
    drop_line();
    return n;
}

int read_int(int* value)
{
    skip_blanks();
    int p = line.pos;
    bool negative = false;
    if (line.text[p] == '+' || line.text[p] == '-')
        negative = line.text[p++] == '-';
    long long v = 0;
    int digits = 0;
    bool overflow = false;
    for (; p < line.len && line.text[p] >= '0' && line.text[p] <= '9'; p++, digits++) {
        v = v * 10 + (line.text[p] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) {
            overflow = true;
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative)
        v = -v;
    if (digits == 0 || overflow || v > INT_MAX || v < INT_MIN) {
        drop_line();
        return 0;
    }
    line.pos = p;
    *value = static_cast<int>(v);
    return 1;
}
