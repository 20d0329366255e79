// The terminal's bytes to console key codes: one small state machine over
// the byte classes of escape sequences and UTF-8, and one table of the
// sequences that common terminals (xterm and its kin, the Linux console,
// rxvt, screen, tmux, vt100/vt220) send for the keys the console knows.
#include "terminal_keys.h"

#include <cstring>

#include "keytable.h"

namespace {

enum : int {
    ground,     // between keys
    utf8,       // inside a UTF-8 character: need more continuation bytes
    esc,        // after ESC
    esc_esc,    // after ESC ESC
    sequence,   // ESC [ or ESC O, then parameters up to a final byte
    linux_fkey, // ESC [ [, then one letter (the Linux console's F1..F5)
    skip,       // need more bytes of no meaning (an Alt chord's character, a mouse report)
    escape_nf,  // ESC, then intermediates up to a final byte (ESC ( B, ...)
    string,     // ESC ] / P / _ / ^ / X, up to BEL or ESC backslash
    string_esc, // ESC inside a string
};

// What follows ESC, and the codes it gives.
const struct {
    const char* tail;
    int prefix;  // key_single for a key of one code
    int code;
} sequences[] = {
    // Cursor keys, in normal mode and in keypad (application) mode.
    {"[A", key_extended, key_up},
    {"[B", key_extended, key_down},
    {"[D", key_extended, key_left},
    {"[C", key_extended, key_right},
    {"[H", key_extended, key_home},
    {"[F", key_extended, key_end},
    {"OA", key_extended, key_up},
    {"OB", key_extended, key_down},
    {"OD", key_extended, key_left},
    {"OC", key_extended, key_right},
    {"OH", key_extended, key_home},
    {"OF", key_extended, key_end},
    // The editing block; Home and End also as the Linux console, screen and
    // vt220 (1 and 4) and rxvt (7 and 8) send them.
    {"[1~", key_extended, key_home},
    {"[2~", key_extended, key_insert},
    {"[3~", key_extended, key_delete},
    {"[4~", key_extended, key_end},
    {"[5~", key_extended, key_page_up},
    {"[6~", key_extended, key_page_down},
    {"[7~", key_extended, key_home},
    {"[8~", key_extended, key_end},
    // Function keys: F1..F4 as vt100 (ESC O P..S), rxvt (11..14) and the
    // Linux console (ESC [ [ A..E, with F5) send them.
    {"OP", key_function, key_f1},
    {"OQ", key_function, key_f1 + 1},
    {"OR", key_function, key_f1 + 2},
    {"OS", key_function, key_f1 + 3},
    {"[11~", key_function, key_f1},
    {"[12~", key_function, key_f1 + 1},
    {"[13~", key_function, key_f1 + 2},
    {"[14~", key_function, key_f1 + 3},
    {"[[A", key_function, key_f1},
    {"[[B", key_function, key_f1 + 1},
    {"[[C", key_function, key_f1 + 2},
    {"[[D", key_function, key_f1 + 3},
    {"[[E", key_function, key_f1 + 4},
    {"[15~", key_function, key_f1 + 4},
    {"[17~", key_function, key_f1 + 5},
    {"[18~", key_function, key_f1 + 6},
    {"[19~", key_function, key_f1 + 7},
    {"[20~", key_function, key_f1 + 8},
    {"[21~", key_function, key_f1 + 9},
    {"[23~", key_extended, key_f11},
    {"[24~", key_extended, key_f12},
    // The numeric keypad in application mode: what its keys are labelled.
    {"OM", key_single, key_enter},
    {"Oj", key_single, '*'},
    {"Ok", key_single, '+'},
    {"Ol", key_single, ','},
    {"Om", key_single, '-'},
    {"On", key_single, '.'},
    {"Oo", key_single, '/'},
    {"Op", key_single, '0'},
    {"Oq", key_single, '1'},
    {"Or", key_single, '2'},
    {"Os", key_single, '3'},
    {"Ot", key_single, '4'},
    {"Ou", key_single, '5'},
    {"Ov", key_single, '6'},
    {"Ow", key_single, '7'},
    {"Ox", key_single, '8'},
    {"Oy", key_single, '9'},
};

// A complete escape sequence: the codes of its key, or none.
int finish_sequence(term_decoder& d, int* out)
{
    d.state = ground;
    if (d.seq_void)
        return 0;
    for (const auto& s : sequences)
        if (std::strlen(s.tail) == static_cast<size_t>(d.seq_len) && std::memcmp(s.tail, d.seq, d.seq_len) == 0)
            return key_codes(s.prefix, s.code, out);
    return 0;
}

void begin_sequence(term_decoder& d, unsigned char introducer, bool alt)
{
    d.state = sequence;
    d.seq[0] = introducer;
    d.seq_len = 1;
    d.seq_void = alt;
}

void keep(term_decoder& d, unsigned char byte)
{
    if (d.seq_len < static_cast<int>(sizeof d.seq))
        d.seq[d.seq_len++] = byte;
    else
        d.seq_void = true;
}

// How many continuation bytes follow a UTF-8 lead byte, and the least value
// of that length; 0 for a byte that cannot begin a character.
int utf8_length(unsigned char byte, unsigned* least)
{
    if (byte >= 0xC2 && byte <= 0xDF) {
        *least = 0x80;
        return 1;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        *least = 0x800;
        return 2;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        *least = 0x10000;
        return 3;
    }
    return 0;
}

// The 8-bit form of an escape sequence's or string's introducer (CSI is
// 0x9B, the same as ESC [), as a byte or as its UTF-8 character U+0080..9F:
// the byte that follows ESC in the 7-bit form, or 0 for any other.
unsigned char c1_introducer(unsigned value)
{
    switch (value) {
    case 0x9B: return '[';
    case 0x8F: return 'O';
    case 0x9D: return ']';
    case 0x90: return 'P';
    case 0x9F: return '_';
    case 0x9E: return '^';
    case 0x98: return 'X';
    default: return 0;
    }
}

int from_esc(term_decoder& d, unsigned char byte, int* out);

// A typed character: its code, if it may act as one (key_typed).
int typed_character(unsigned value, int* out)
{
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    int code = key_typed(static_cast<char32_t>(value));
    if (code < 0)
        return 0;
    out[0] = code;
    return 1;
}

int from_ground(term_decoder& d, unsigned char byte, int* out)
{
    if (byte == 0x1B) {
        d.state = esc;
        return 0;
    }
    if (byte == 0x7F) {  // most terminals send DEL for Backspace
        out[0] = key_backspace;
        return 1;
    }
    if (byte == '\n') {
        out[0] = key_enter;
        return 1;
    }
    if (byte < 0x80) {  // ASCII and the control keys (Ctrl-A is 1, Enter 13, Tab 9)
        out[0] = byte;
        return 1;
    }
    d.need = utf8_length(byte, &d.least);
    if (d.need > 0) {
        d.state = utf8;
        d.value = byte & (0x3F >> d.need);
        return 0;
    }
    if (unsigned char introducer = c1_introducer(byte))
        return from_esc(d, introducer, out);  // a sequence in its 8-bit form
    return 0;  // a stray continuation or an invalid byte gives nothing
}

// The byte after ESC.
int from_esc(term_decoder& d, unsigned char byte, int* out)
{
    (void)out;
    switch (byte) {
    case 0x1B:
        d.state = esc_esc;
        return 0;
    case '[':
    case 'O':
        begin_sequence(d, byte, false);
        return 0;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
        d.state = string;
        return 0;
    default:
        break;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        d.state = escape_nf;
        return 0;
    }
    // An Alt chord: its character, whole or malformed, gives nothing.
    unsigned least;
    d.need = utf8_length(byte, &least);
    d.state = d.need > 0 ? skip : ground;
    return 0;
}

int from_esc_esc(term_decoder& d, unsigned char byte, int* out)
{
    if (byte == '[' || byte == 'O') {  // Alt with a cursor or function key
        begin_sequence(d, byte, true);
        return 0;
    }
    // The first Escape was a key of its own; the second goes on from here.
    out[0] = key_escape;
    if (byte == 0x1B)
        return 1;
    d.state = esc;
    return 1 + from_esc(d, byte, out + 1);
}

int from_sequence(term_decoder& d, unsigned char byte, int* out)
{
    if (byte == 0x1B) {
        d.state = esc;
        return 0;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        bool bare_csi = d.seq_len == 1 && d.seq[0] == '[';
        keep(d, byte);
        if (bare_csi && byte == '[') {
            d.state = linux_fkey;
            return 0;
        }
        if (bare_csi && byte == 'M') {  // a mouse report: three bytes follow
            d.state = skip;
            d.need = 3;
            return 0;
        }
        return finish_sequence(d, out);
    }
    if (byte >= 0x20 && byte <= 0x3F)
        keep(d, byte);
    else
        d.seq_void = true;  // no terminal sends this inside a sequence
    return 0;
}

}  // namespace

int term_decode_byte(term_decoder& d, unsigned char byte, int out[term_codes_max])
{
    switch (d.state) {
    case ground:
        return from_ground(d, byte, out);
    case utf8:
        if ((byte & 0xC0) != 0x80) {  // cut off: the character is lost, not this byte
            d.state = ground;
            return from_ground(d, byte, out);
        }
        d.value = (d.value << 6) | (byte & 0x3F);
        if (--d.need > 0)
            return 0;
        d.state = ground;
        if (d.value < d.least)
            return 0;
        if (unsigned char introducer = c1_introducer(d.value))
            return from_esc(d, introducer, out);
        return typed_character(d.value, out);
    case esc:
        return from_esc(d, byte, out);
    case esc_esc:
        return from_esc_esc(d, byte, out);
    case sequence:
        return from_sequence(d, byte, out);
    case linux_fkey:
        if (byte == 0x1B) {
            d.state = esc;
            return 0;
        }
        keep(d, byte);
        return finish_sequence(d, out);
    case skip:
        if (byte == 0x1B) {
            d.state = esc;
            return 0;
        }
        if (--d.need == 0)
            d.state = ground;
        return 0;
    case escape_nf:
        if (byte == 0x1B)
            d.state = esc;
        else if (byte < 0x20 || byte > 0x2F)
            d.state = ground;
        return 0;
    case string:
        if (byte == 0x07)
            d.state = ground;
        else if (byte == 0x1B)
            d.state = string_esc;
        return 0;
    case string_esc:
        if (byte == '\\') {
            d.state = ground;
            return 0;
        }
        // The string was cut off by a new escape sequence.
        d.state = esc;
        return from_esc(d, byte, out);
    }
    d.state = ground;
    return 0;
}

int term_decode_pause(term_decoder& d, int out[term_codes_max])
{
    int n = 0;
    if (d.state == esc || d.state == esc_esc)
        out[n++] = key_escape;
    if (d.state == esc_esc)
        out[n++] = key_escape;
    d = term_decoder{};
    return n;
}

bool term_decode_pending(const term_decoder& d)
{
    return d.state != ground;
}
