// Page files: the writer formats the whole file in memory and hands it to the
// platform to replace the old one; the reader streams the file a byte at a
// time through a small state machine, so no line or token is ever held.
#include "pagefile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int tokens_per_line = 2 * screenw;

// --- writing --------------------------------------------------------------------

// The longest cell: glyph, tab, attribute with its sign, tab.
constexpr int cell_chars = 3 + 1 + 11 + 1;
constexpr int newline_chars = 2;
constexpr int page_chars = screenh * (screenw * cell_chars + newline_chars);

char* put_number(char* p, int value)
{
    return std::to_chars(p, p + 11, value).ptr;
}

// Formats the page into text; returns its length.
int format_page(const tpage& page, char* text)
{
    char* p = text;
    const int newline = static_cast<int>(std::strlen(sys_newline));
    for (int y = 0; y < screenh; y++) {
        for (int x = 0; x < screenw; x++) {
            p = put_number(p, page[y][x].sym);
            *p++ = '\t';
            p = put_number(p, page[y][x].attr);
            if (x < screenw - 1)
                *p++ = '\t';
        }
        if (y < screenh - 1) {
            std::memcpy(p, sys_newline, static_cast<size_t>(newline));
            p += newline;
        }
    }
    return static_cast<int>(p - text);
}

// --- reading --------------------------------------------------------------------

enum { number_blanks, number_digits, number_done };

// The number of one token by the leading-integer rule: white space, an
// optional sign, digits; the first other byte ends it, and no digits give 0.
// The magnitude stops one past INT_MAX, so the value saturates as strtol's.
struct tnumber {
    int phase;
    bool negative;
    long long magnitude;
};

constexpr long long magnitude_limit = static_cast<long long>(INT_MAX) + 1;

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void number_add(tnumber& n, unsigned char c)
{
    if (n.phase == number_blanks) {
        if (is_space(c))
            return;
        n.phase = number_digits;
        if (c == '+' || c == '-') {
            n.negative = c == '-';
            return;
        }
    }
    if (n.phase != number_digits)
        return;
    if (c < '0' || c > '9') {
        n.phase = number_done;
        return;
    }
    n.magnitude = std::min(n.magnitude * 10 + (c - '0'), magnitude_limit);
}

int number_value(const tnumber& n)
{
    if (n.negative)
        return static_cast<int>(-n.magnitude);
    return static_cast<int>(std::min(n.magnitude, static_cast<long long>(INT_MAX)));
}

// Where the reader stands. The row being read is stored in the page only
// when its line ends, so a read failing within a line leaves that row alone.
struct treader {
    tsym cells[screenw];
    int row;
    int token;     // index on the line; stays at tokens_per_line once past
    bool in_line;  // some bytes of a line not yet ended have been read
    tnumber number;
};

void line_start(treader& r, const tpage& page)
{
    std::copy(page[r.row], page[r.row] + screenw, r.cells);
    r.token = 0;
    r.in_line = false;
    r.number = tnumber{number_blanks, false, 0};
}

void token_end(treader& r)
{
    int value = number_value(r.number);
    if (r.token < tokens_per_line && value <= 255) {
        tsym& cell = r.cells[r.token / 2];
        if (r.token % 2 == 0)
            cell.sym = static_cast<uint8_t>(value);
        else
            cell.attr = value;
    }
    if (r.token < tokens_per_line)
        r.token++;
    r.number = tnumber{number_blanks, false, 0};
}

void line_end(treader& r, tpage& page)
{
    token_end(r);
    std::copy(r.cells, r.cells + screenw, page[r.row]);
    r.row++;
}

// Takes one byte of the file; false once the last row has been read.
bool reader_byte(treader& r, tpage& page, unsigned char c)
{
    r.in_line = true;
    if (c == '\n') {
        line_end(r, page);
        if (r.row == screenh)
            return false;
        line_start(r, page);
    } else if (c == '\t') {
        token_end(r);
    } else {
        number_add(r.number, c);
    }
    return true;
}

}  // namespace

bool SavePageToFile(const char* filename, const tpage& page, int* error)
{
    char text[page_chars];
    int code = sys_replace_file(filename, text, format_page(page, text));
    if (error)
        *error = code;
    return code == 0;
}

bool LoadFileToPage(const char* filename, tpage& page)
{
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{49, 7};
    std::FILE* file = std::fopen(filename, "r");
    if (!file)
        return true;
    treader r;
    r.row = 0;
    line_start(r, page);
    unsigned char buffer[4096];
    bool reading = true;
    while (reading) {
        size_t got = std::fread(buffer, 1, sizeof buffer, file);
        size_t at = 0;
        while (at < got && reading) {
            if (r.token == tokens_per_line) {
                // Past a line's last token only the line's end matters.
                const void* lf = std::memchr(buffer + at, '\n', got - at);
                if (!lf)
                    break;
                at = static_cast<size_t>(static_cast<const unsigned char*>(lf) - buffer);
            }
            reading = reader_byte(r, page, buffer[at++]);
        }
        if (got < sizeof buffer)
            break;
    }
    // The end of the file ends a last line without a line break; a failed
    // read ends the reading without it.
    if (reading && r.in_line && !std::ferror(file))
        line_end(r, page);
    std::fclose(file);
    return true;
}
