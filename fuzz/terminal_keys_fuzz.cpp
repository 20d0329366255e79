// The terminal backend's key decoder. The first byte of the input chooses
// how the rest is read:
// - even: as a list of pieces, each drawn from what terminals send (keys,
//   typed characters, escape sequences and strings of no key, Alt chords,
//   malformed UTF-8, pauses). The codes must be exactly those of the keys
//   and characters among the pieces: none from inside a sequence or a
//   string, none lost, and the decoder back between keys after each piece.
// - odd: as raw bytes, with a pause after every byte that follows a 0xFF
//   marker. Every code must be one the decoder can give at all.
// Either way the decoder's state stays within its bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "check.h"
#include "cp437.h"
#include "keys.h"
#include "terminal_keys.h"

namespace {

using codes = std::vector<int>;

// The keys terminals send, after ESC, with their codes.
const struct {
    const char* tail;
    codes want;
} keys[] = {
    {"[A", {key_extended, key_up}},       {"[B", {key_extended, key_down}},
    {"[D", {key_extended, key_left}},     {"[C", {key_extended, key_right}},
    {"[H", {key_extended, key_home}},     {"[F", {key_extended, key_end}},
    {"OA", {key_extended, key_up}},       {"OB", {key_extended, key_down}},
    {"OD", {key_extended, key_left}},     {"OC", {key_extended, key_right}},
    {"OH", {key_extended, key_home}},     {"OF", {key_extended, key_end}},
    {"[1~", {key_extended, key_home}},    {"[2~", {key_extended, key_insert}},
    {"[3~", {key_extended, key_delete}},  {"[4~", {key_extended, key_end}},
    {"[5~", {key_extended, key_page_up}}, {"[6~", {key_extended, key_page_down}},
    {"[7~", {key_extended, key_home}},    {"[8~", {key_extended, key_end}},
    {"OP", {key_function, key_f1}},       {"OS", {key_function, key_f1 + 3}},
    {"[11~", {key_function, key_f1}},     {"[[A", {key_function, key_f1}},
    {"[[E", {key_function, key_f1 + 4}},  {"[15~", {key_function, key_f1 + 4}},
    {"[21~", {key_function, key_f1 + 9}}, {"[23~", {key_extended, key_f11}},
    {"[24~", {key_extended, key_f12}},    {"OM", {key_enter}},
    {"Oj", {'*'}},                        {"Oy", {'9'}},
};

bool is_key_tail(const std::string& tail)
{
    for (const auto& k : keys)
        if (tail == k.tail)
            return true;
    return false;
}

struct tfeed {
    term_decoder d;
    codes got;
};

void expect_bounded(const term_decoder& d)
{
    expect(d.seq_len >= 0 && d.seq_len <= static_cast<int>(sizeof d.seq), "the sequence kept fits its bytes");
    expect(d.need >= 0 && d.need <= 3, "the bytes still to come are at most 3");
}

void feed(tfeed& f, const std::string& bytes)
{
    int out[term_codes_max];
    for (unsigned char b : bytes) {
        int n = term_decode_byte(f.d, b, out);
        expect(n >= 0 && n <= term_codes_max, "a byte gives at most two codes");
        f.got.insert(f.got.end(), out, out + n);
        expect_bounded(f.d);
    }
}

void pause(tfeed& f)
{
    int out[term_codes_max];
    int n = term_decode_pause(f.d, out);
    expect(n >= 0 && n <= term_codes_max, "a pause gives at most two codes");
    f.got.insert(f.got.end(), out, out + n);
    expect(!term_decode_pending(f.d), "nothing pending after a pause");
}

// A code page 437 character as UTF-8, and its code (128..255 or 32..126).
std::string utf8_of(int glyph)
{
    char32_t u = cp437_unicode[glyph];
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

std::string bytes_in(FuzzedDataProvider& in, int low, int high, size_t most)
{
    std::string s;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, most); n > 0 && in.remaining_bytes() > 0; n--)
        s += static_cast<char>(in.ConsumeIntegralInRange<int>(low, high));
    return s;
}

// One piece of what a terminal sends: its bytes, whether a pause follows,
// and the codes it must give.
struct tpiece {
    std::string bytes;
    bool pause;
    codes want;
};

tpiece next_piece(FuzzedDataProvider& in)
{
    const std::string esc = "\x1b";
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0: {  // a printable ASCII character
        int c = in.ConsumeIntegralInRange<int>(32, 126);
        return {std::string(1, static_cast<char>(c)), false, {c}};
    }
    case 1: {  // a typed character beyond ASCII
        int g = in.ConsumeIntegralInRange<int>(128, 255);
        return {utf8_of(g), false, {g}};
    }
    case 2: {  // a key
        const auto& k = keys[in.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
        return {esc + k.tail, false, k.want};
    }
    case 3: {  // a control key: Ctrl-letters, Tab, Enter, Backspace (DEL)
        int c = in.ConsumeIntegralInRange<int>(0, 32);
        if (c == 27)
            c = 0;
        if (c == 32)
            return {"\x7f", false, {key_backspace}};
        return {std::string(1, static_cast<char>(c)), false, {c == '\n' ? key_enter : c}};
    }
    case 4: {  // a CSI sequence of no key, however long
        std::string tail = "[" + bytes_in(in, 0x30, 0x3F, 200) + bytes_in(in, 0x20, 0x2F, 3);
        char final = static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
        if (tail == "[" && (final == '[' || final == 'M'))
            final = 'z';  // the Linux console's function keys and mouse reports are pieces of their own
        tail += final;
        return {esc + (is_key_tail(tail) ? "[0z" : tail), false, {}};
    }
    case 5: {  // a string: an operating system command, DCS, APC, PM, SOS
        const char introducers[] = "]P_^X";
        std::string body;
        for (char c : bytes_in(in, 0, 255, 300))
            if (c != 0x07 && c != 0x1b)
                body += c;
        bool bel = in.ConsumeBool();
        return {esc + introducers[in.ConsumeIntegralInRange<int>(0, 4)] + body + (bel ? "\x07" : "\x1b\\"), false, {}};
    }
    case 6: {  // Alt and a character: no key the program knows
        int c = in.ConsumeIntegralInRange<int>(0x30, 0x7E);
        if (c == '[' || c == 'O' || c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X')
            c = 'a';
        std::string typed = in.ConsumeBool() ? std::string(1, static_cast<char>(c))
                                             : utf8_of(in.ConsumeIntegralInRange<int>(128, 255));
        return {esc + typed, false, {}};
    }
    case 7: {  // Alt and a key
        const auto& k = keys[in.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
        return {esc + esc + k.tail, false, {}};
    }
    case 8: {  // malformed UTF-8, then a letter that must survive it
        static const unsigned char bad[] = {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF, 0xC3, 0xE2, 0xF0, 0xE0, 0xED};
        std::string s(1, static_cast<char>(bad[in.ConsumeIntegralInRange<size_t>(0, sizeof bad - 1)]));
        if (in.ConsumeBool())  // an overlong form or a surrogate, whole
            s = in.ConsumeBool() ? "\xe0\x80\xaf" : "\xed\xa0\x80";
        return {s + "e", false, {'e'}};
    }
    case 9: {  // Escape, or two, then the pause that makes them keys
        bool two = in.ConsumeBool();
        return {two ? esc + esc : esc, true, two ? codes{key_escape, key_escape} : codes{key_escape}};
    }
    case 10: {  // a mouse report, or a character set chosen (ESC ( B)
        if (in.ConsumeBool()) {
            std::string report = esc + "[M";
            for (int k = 0; k < 3; k++)
                report += static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0xFF));
            return {report, false, {}};
        }
        return {esc + bytes_in(in, 0x20, 0x2F, 2) + "(" + "B", false, {}};
    }
    default:  // a pause between keys
        return {"", true, {}};
    }
}

void run_pieces(FuzzedDataProvider& in)
{
    tfeed f;
    codes want;
    while (in.remaining_bytes() > 0) {
        tpiece p = next_piece(in);
        feed(f, p.bytes);
        if (p.pause)
            pause(f);
        else
            expect(!term_decode_pending(f.d), "a whole piece leaves nothing pending");
        want.insert(want.end(), p.want.begin(), p.want.end());
        if (f.got != want) {
            std::fprintf(stderr, "codes %zu, expected %zu; the last piece:", f.got.size(), want.size());
            for (unsigned char b : p.bytes)
                std::fprintf(stderr, " %02X", b);
            std::fprintf(stderr, "%s\n", p.pause ? " (pause)" : "");
            expect(false, "the codes are those of the pieces' keys");
        }
    }
}

void run_raw(const uint8_t* data, size_t size)
{
    tfeed f;
    for (size_t i = 0; i < size; i++) {
        feed(f, std::string(1, static_cast<char>(data[i])));
        if (i > 0 && data[i - 1] == 0xFF)
            pause(f);
    }
    pause(f);
    for (int c : f.got)
        expect(c >= 0 && c <= 255 && c != '\n' && c != 127, "a code the decoder can give");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2) {
        run_raw(data + 1, size - 1);
    } else {
        FuzzedDataProvider in(data + 1, size - 1);
        run_pieces(in);
    }
    return 0;
}
