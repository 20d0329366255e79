// Lines typed by the user, echoed into the screen buffer at the cursor, and
// the words and numbers read from them. What is left of a line after a number
// stays for the next read, as it would on a standard input stream.
#include <climits>
#include <cstring>

#include "backend.h"
#include "readline.h"
#include "screen.h"

static constexpr int line_cap = 256;

static struct {
    unsigned char text[line_cap];
    int len;
    int pos;  // next byte still to be read
} line;

void readline_reset()
{
    line.len = 0;
    line.pos = 0;
}

// Takes back the echo of the last byte typed: the cell before the cursor
// becomes blank again.
static void unecho_one()
{
    screen.cursor--;
    con_cell& c = screen.cells[screen.cursor / con_w][screen.cursor % con_w];
    c = con_cell{32, static_cast<uint16_t>(screen.attr)};
    screen_changed();
}

// Reads one line into `line`; false once input has ended.
static bool type_line()
{
    line.len = 0;
    line.pos = 0;
    int shown = 0;  // typed bytes that found a cell on the screen
    for (;;) {
        int k = key_line_wait();
        if (k < 0)
            return false;
        if (k == key_enter)
            return true;
        if (k == key_function || k == key_extended) {  // its second code goes too
            if (key_line_wait() < 0)
                return false;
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
        if (screen.cursor < con_w * con_h) {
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
static bool skip_blanks()
{
    for (;;) {
        while (line.pos < line.len && is_blank(line.text[line.pos]))
            line.pos++;
        if (line.pos < line.len)
            return true;
        if (!type_line())
            return false;
    }
}

static void drop_line()
{
    line.pos = line.len;
}

int read_word(char* out, int cap)
{
    if (!skip_blanks())
        return -1;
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
    if (!skip_blanks())
        return -1;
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
