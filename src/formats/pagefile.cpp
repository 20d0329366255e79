// Page files: the writer formats the whole file in memory and hands it to the
// platform to replace the old one; the reader streams the file a byte at a
// time through a small state machine, so no line or token is ever held, and
// notes on the way whether the page keeps all the file holds.
#include "pagefile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform.h"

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

// How a token stands against a whole decimal number: nothing yet, a sign,
// digits, digits and then a CR (a CR LF line break if the line ends there),
// or something else.
enum { form_empty, form_sign, form_digits, form_cr, form_other };

// The number of one token by the leading-integer rule: white space, an
// optional sign, digits; the first other byte ends it, and no digits give 0.
// The magnitude stops one past INT_MAX, so the value saturates as strtol's.
struct tnumber {
    int phase;
    bool negative;
    long long magnitude;
    bool overflow;  // the digits went past the int range
    int form;
};

constexpr long long magnitude_limit = static_cast<long long>(INT_MAX) + 1;

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// --- what a page keeps of a file -------------------------------------------------
//
// A file is a page file when the page keeps everything it holds, so that
// saving the page over it loses nothing. It loses something when it holds a
// token that is neither empty nor a whole decimal number (an optional sign and
// digits, and a CR at the end of a line), a number the reader skips (above
// 255, or beyond the int range), a token past the 160th of a line or a line
// past the 25th. Bytes that are not text (NUL, control codes other than tab,
// CR and LF) are never part of a whole number, so they always count. A
// shorter file or line, LF or CR LF line breaks, signs and leading zeros lose
// nothing.

int form_add(int form, unsigned char c)
{
    switch (form) {
    case form_empty:
        return c == '+' || c == '-' ? form_sign : is_digit(c) ? form_digits : c == '\r' ? form_cr : form_other;
    case form_sign:
        return is_digit(c) ? form_digits : form_other;
    case form_digits:
        return is_digit(c) ? form_digits : c == '\r' ? form_cr : form_other;
    default:
        return form_other;
    }
}

// Does the page keep the token that just ended (at a tab, or at the end of
// its line)?
bool token_kept(const tnumber& n, int value, bool line_ends)
{
    if (n.form == form_empty)
        return true;
    // A CR after the digits (or alone) ends the number only at a line's end.
    if (n.form == form_cr && !line_ends)
        return false;
    return (n.form == form_digits || n.form == form_cr) && !n.overflow && value <= 255;
}

// ---------------------------------------------------------------------------------

void number_add(tnumber& n, unsigned char c)
{
    n.form = form_add(n.form, c);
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
    if (!is_digit(c)) {
        n.phase = number_done;
        return;
    }
    long long m = n.magnitude * 10 + (c - '0');
    if (m > magnitude_limit || (!n.negative && m > INT_MAX))
        n.overflow = true;
    n.magnitude = std::min(m, magnitude_limit);
}

int number_value(const tnumber& n)
{
    if (n.negative)
        return static_cast<int>(-n.magnitude);
    return static_cast<int>(std::min(n.magnitude, static_cast<long long>(INT_MAX)));
}

constexpr tnumber no_number = {number_blanks, false, 0, false, form_empty};

// Where the reader stands. The row being read is stored in the page only
// when its line ends, so a read failing within a line leaves that row alone.
struct treader {
    tsym cells[screenw];
    int row;
    int token;     // index on the line; stays at tokens_per_line once past
    bool in_line;  // some bytes of a line not yet ended have been read
    tnumber number;
    bool lost;     // something read is not kept by the page
    int last_set;  // the line's last cell given a number, -1 for none yet
    int line_held; // the line's cells given a number
    int held;      // the cells given a number in the rows stored so far
};

void line_start(treader& r, const tpage& page)
{
    std::copy(page[r.row], page[r.row] + screenw, r.cells);
    r.token = 0;
    r.in_line = false;
    r.number = no_number;
    r.last_set = -1;
    r.line_held = 0;
}

void token_end(treader& r, bool line_ends)
{
    int value = number_value(r.number);
    if (r.token < tokens_per_line) {
        if (!token_kept(r.number, value, line_ends))
            r.lost = true;
        if (value <= 255) {
            if (r.token / 2 != r.last_set) {
                r.last_set = r.token / 2;
                r.line_held++;
            }
            tsym& cell = r.cells[r.token / 2];
            if (r.token % 2 == 0)
                cell.sym = static_cast<uint8_t>(value);
            else
                cell.attr = value;
        }
        r.token++;
        if (r.token == tokens_per_line && !line_ends)
            r.lost = true;  // a tab after the last token the line can hold
    }
    r.number = no_number;
}

void line_end(treader& r, tpage& page)
{
    token_end(r, true);
    std::copy(r.cells, r.cells + screenw, page[r.row]);
    r.held += r.line_held;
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
        token_end(r, false);
    } else {
        number_add(r.number, c);
    }
    return true;
}

void reader_start(treader& r, tpage& page)
{
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{49, 7};
    r.row = 0;
    r.lost = false;
    r.held = 0;
    line_start(r, page);
}

// Takes the next n bytes of the file; false once the reader wants no more.
// Bytes after the last row are not read, but their being there is noted.
bool reader_take(treader& r, tpage& page, const unsigned char* bytes, size_t n)
{
    size_t at = 0;
    while (at < n) {
        if (r.token == tokens_per_line) {
            // Past a line's last token only the line's end matters.
            const void* lf = std::memchr(bytes + at, '\n', n - at);
            if (!lf)
                return true;
            at = static_cast<size_t>(static_cast<const unsigned char*>(lf) - bytes);
        }
        if (!reader_byte(r, page, bytes[at++])) {
            if (at < n)
                r.lost = true;
            return false;
        }
    }
    return true;
}

// The end of the file ends a last line without a line break.
void reader_end(treader& r, tpage& page)
{
    if (r.in_line)
        line_end(r, page);
}

// Is it known that the page cannot keep all the file holds? Also while the
// token being read is one it cannot keep.
bool reader_lost(const treader& r)
{
    return r.lost || r.number.form == form_other || r.number.overflow;
}

// How much of a file that is known not to be a page file is read at most:
// far more than any page file needs, as much as dweller-page takes, and the
// whole of a huge file would take seconds to read for nothing.
constexpr long long read_bound = 64ll << 20;

// Reads a whole page file held in memory.
void read_bytes(treader& r, tpage& page, const char* bytes, size_t n)
{
    reader_start(r, page);
    if (reader_take(r, page, reinterpret_cast<const unsigned char*>(bytes), n))
        reader_end(r, page);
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

std::string PageFileText(const tpage& page)
{
    std::string text(page_chars, '\0');
    text.resize(static_cast<size_t>(format_page(page, text.data())));
    return text;
}

bool PageKeepsAll(const char* bytes, size_t n, tpage& page, int* held)
{
    treader r;
    read_bytes(r, page, bytes, n);
    if (held)
        *held = r.held;
    return !r.lost;
}

int PageCellsHeld(const char* bytes, size_t n)
{
    tpage page;
    int held;
    PageKeepsAll(bytes, n, page, &held);
    return held;
}

bool LoadFileToPage(const char* filename, tpage& page, bool* kept_all)
{
    treader r;
    reader_start(r, page);
    if (kept_all)
        *kept_all = false;
    int file = sys_open_file(filename);
    if (file < 0)
        return true;
    unsigned char buffer[16384];
    for (long long read = 0;;) {
        if (read >= read_bound && reader_lost(r)) {
            reader_end(r, page);  // read as if the file ended here
            break;
        }
        int got = sys_read_file(file, reinterpret_cast<char*>(buffer), sizeof buffer);
        if (got < 0) {
            r.lost = true;  // a failed read ends the reading, and the line it was in
            break;
        }
        if (got == 0) {
            reader_end(r, page);
            break;
        }
        read += got;
        if (!reader_take(r, page, buffer, static_cast<size_t>(got))) {
            // Done with the last row: is there more after it?
            if (!r.lost && sys_read_file(file, reinterpret_cast<char*>(buffer), 1) != 0)
                r.lost = true;
            break;
        }
    }
    sys_close_file(file);
    if (kept_all)
        *kept_all = !r.lost;
    return true;
}
