// The terminal's key decoder, fed bytes as terminals send them, with the
// pauses between them: the console codes that come out.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cp437.h"
#include "terminal_keys.h"

namespace {

using codes = std::vector<int>;

// Feeds each chunk of bytes and pauses after it, as a terminal's input comes
// in bursts; collects every code.
codes decode(const std::vector<std::string>& chunks)
{
    term_decoder d;
    codes got;
    int out[term_codes_max];
    for (const std::string& chunk : chunks) {
        for (char c : chunk) {
            int n = term_decode_byte(d, static_cast<unsigned char>(c), out);
            got.insert(got.end(), out, out + n);
        }
        int n = term_decode_pause(d, out);
        got.insert(got.end(), out, out + n);
        EXPECT_FALSE(term_decode_pending(d));
    }
    return got;
}

std::string shown(const std::vector<std::string>& chunks)
{
    std::string s;
    for (const std::string& chunk : chunks) {
        if (!s.empty())
            s += " | ";
        for (unsigned char c : chunk) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", c);
            s += hex;
        }
    }
    return s;
}

std::string repeat(const char* s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

TEST(TerminalKeys, BytesGiveTheirCodes)
{
    const std::string long_parameters = repeat("1;", 75);  // 150 parameter bytes
    struct {
        std::vector<std::string> chunks;
        codes want;
    } cases[] = {
        // Cursor keys, normal and keypad mode.
        {{"\033[A"}, {224, 72}}, {{"\033[B"}, {224, 80}}, {{"\033[D"}, {224, 75}}, {{"\033[C"}, {224, 77}},
        {{"\033OA"}, {224, 72}}, {{"\033OB"}, {224, 80}}, {{"\033OD"}, {224, 75}}, {{"\033OC"}, {224, 77}},
        {{"\033[H"}, {224, 71}}, {{"\033[F"}, {224, 79}}, {{"\033OH"}, {224, 71}}, {{"\033OF"}, {224, 79}},
        // The editing block as xterm, the Linux console, screen and rxvt send it.
        {{"\033[1~"}, {224, 71}}, {{"\033[4~"}, {224, 79}}, {{"\033[7~"}, {224, 71}}, {{"\033[8~"}, {224, 79}},
        {{"\033[2~"}, {224, 82}}, {{"\033[3~"}, {224, 83}}, {{"\033[5~"}, {224, 73}}, {{"\033[6~"}, {224, 81}},
        // Function keys.
        {{"\033OP"}, {0, 59}}, {{"\033OS"}, {0, 62}}, {{"\033[11~"}, {0, 59}}, {{"\033[14~"}, {0, 62}},
        {{"\033[[A"}, {0, 59}}, {{"\033[[E"}, {0, 63}}, {{"\033[15~"}, {0, 63}}, {{"\033[17~"}, {0, 64}},
        {{"\033[21~"}, {0, 68}}, {{"\033[23~"}, {224, 133}}, {{"\033[24~"}, {224, 134}},
        // The keypad in application mode.
        {{"\033OM"}, {13}}, {{"\033Oq"}, {'1'}}, {{"\033Oy"}, {'9'}}, {{"\033Om"}, {'-'}},
        // Single bytes.
        {{"\r"}, {13}}, {{"\n"}, {13}}, {{"\x7f"}, {8}}, {{"\b"}, {8}}, {{"\t"}, {9}}, {{"\x13"}, {19}},
        {{"a"}, {97}}, {{"H"}, {72}}, {{"1"}, {49}}, {{"e"}, {101}}, {{"ab"}, {97, 98}},
        // Typed characters in UTF-8: their code page 437 codes.
        {{"\xc3\xa9"}, {130}}, {{"\xe2\x96\x91"}, {176}}, {{"\xc2\xa0"}, {255}}, {{"\xc3\xa9\xc3\xa9"}, {130, 130}},
        // Escape: alone only after a pause; two within the delay are two.
        {{"\033"}, {27}}, {{"\033", "\033"}, {27, 27}}, {{"\033\033"}, {27, 27}}, {{"\033\033\033"}, {27, 27, 27}},
        {{"\033", "1"}, {27, 49}}, {{"\033\033x"}, {27}},
        // Keys the console does not have, and Alt chords: nothing.
        {{"\033[1;5A"}, {}}, {{"\033[99~"}, {}}, {{"\033[Z"}, {}}, {{"\033[E"}, {}}, {{"\033[G"}, {}},
        {{"\033x"}, {}}, {{"\0331"}, {}}, {{"\033\t"}, {}}, {{"\033\r"}, {}}, {{"\033\x7f"}, {}},
        {{"\033\033[A"}, {}}, {{"\033\033OP"}, {}}, {{"\xe2\x82\xac"}, {}},
        {{"\033[23$"}, {}}, {{"\033[11^"}, {}}, {{"\033[23@"}, {}},
        // ESC and bytes that are not UTF-8, or an Alt chord of a character.
        {{"\x1b\xe9"}, {}}, {{"\x1b\x86"}, {}}, {{"\x1b\xc3\x78"}, {}}, {{"\x1b\xc3\xa9"}, {}},
        {{"\x1b\xe2\x86\x90"}, {}},
        // Sequences swallowed whole however long, also after invalid bytes.
        {{"\x8e\x1b[" + long_parameters + "1x"}, {}}, {{"\x8e\x1b[" + long_parameters + "1x", "e"}, {'e'}},
        {{"\033[" + repeat("9", 1000) + "A"}, {}}, {{"\033[12;40R"}, {}}, {{"\033[?1;2c"}, {}},
        {{"\033[I"}, {}}, {{"\033[O"}, {}}, {{"\033[1\r2A"}, {}},
        {{"\033[M !!"}, {}}, {{"\033[M e1"}, {}}, {{"\033[<0;70;5M"}, {}}, {{"\033[<0;70;5m"}, {}},
        {{"\033(B"}, {}}, {{"\033#8"}, {}},
        // Strings: operating system commands, device control and the rest.
        {{"\033]0;e\007"}, {}}, {{"\033]0;e\033\\"}, {}}, {{"\033]11;rgb:0000/0000/0000\007"}, {}},
        {{"\033P1$r0m\033\\"}, {}}, {{"\033_e1\033\\"}, {}}, {{"\033^e1\033\\"}, {}}, {{"\033Xe1\033\\"}, {}},
        {{"\033]0;" + repeat("e", 5000) + "\007"}, {}}, {{"\033]0;title\007e"}, {'e'}},
        {{"\033]0;x\033[A"}, {224, 72}}, {{"\033]0;e1"}, {}},
        // The 8-bit forms, as bytes or as UTF-8 characters (U+009B is CSI):
        // swallowed whole, and a key's sequence is that key.
        {{"\x9b" "1~"}, {224, 71}}, {{"\xc2\x9b" "1~"}, {224, 71}}, {{"\x9b" "A"}, {224, 72}}, {{"\x8f" "P"}, {0, 59}},
        {{"\x9b" "5;1x" "e"}, {'e'}}, {{"\xc2\x9b" "e1"}, {'1'}},
        {{"\xc2\x9d" "0;e\007"}, {}}, {{"\x90" "e1\033\\"}, {}}, {{"\xc2\x9f" "e\007" "e"}, {'e'}},
        // Pasted text between its markers is typed text.
        {{"\033[200~e1\033[201~"}, {'e', '1'}},
        // Malformed UTF-8 gives nothing and takes no key with it.
        {{"\xc3" "e"}, {'e'}}, {{"\xc3", "e"}, {'e'}}, {{"\x80" "e"}, {'e'}}, {{"\xe2\x96" "1"}, {'1'}},
        {{"\xc0\xaf"}, {}}, {{"\xe0\x80\xaf"}, {}}, {{"\xed\xa0\x80"}, {}}, {{"\xf4\x90\x80\x80"}, {}},
        {{"\xff"}, {}}, {{"\xc3\033[A"}, {224, 72}},
        // A sequence cut off by a pause: what follows is typed anew.
        {{"\033[", "A"}, {'A'}}, {{"\033]0;", "e"}, {'e'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.chunks), c.want) << "bytes: " << shown(c.chunks);
}

// Every character typed in UTF-8 gives its code page 437 code, except those
// whose code is a control code: a typed arrow or note is no Escape or Enter.
TEST(TerminalKeys, TypedCharactersGiveNoControlCodes)
{
    for (int code = 1; code < 256; code++) {
        char utf8[4];
        int n = cp437_utf8(static_cast<unsigned char>(code), utf8);
        std::string bytes(utf8, static_cast<size_t>(n));
        codes want;
        if ((code >= 32 && code <= 126) || code >= 128)
            want = {code};
        EXPECT_EQ(decode({bytes}), want) << "glyph " << code;
    }
}

// Whatever bytes came before, a pause leaves the decoder as new, every code
// is a console code, and only ESC can give Escape and only CR, LF or the
// keypad's Enter give Enter.
TEST(TerminalKeys, RandomBytesLeaveNothingBehind)
{
    const unsigned char alphabet[] = {0x1B, '[', 'O', ']', 'P', '\\', ';', '?', '0', '1', '5', '~', 'A', 'M',
                                      'e', 'x', 0x07, 0x0D, 0x0A, 0x7F, 0xC3, 0x86, 0x8E, 0xA9, 0xE2, 0xE9, 0xF0};
    std::mt19937 rng(9);
    for (int round = 0; round < 20000; round++) {
        std::string bytes;
        int len = static_cast<int>(rng() % 24);
        for (int i = 0; i < len; i++)
            bytes += static_cast<char>(alphabet[rng() % sizeof alphabet]);
        codes got = decode({bytes});
        for (int code : got)
            ASSERT_TRUE(code >= 0 && code <= 255) << shown({bytes});
        bool has_esc = bytes.find('\033') != std::string::npos;
        bool has_enter = bytes.find_first_of("\r\n") != std::string::npos;
        for (int code : got) {
            ASSERT_TRUE(code != 27 || has_esc) << shown({bytes});
            ASSERT_TRUE(code != 13 || has_enter || has_esc) << shown({bytes});
        }
        codes then = decode({bytes, "e"});
        ASSERT_TRUE(!then.empty() && then.back() == 'e') << shown({bytes});
    }
}

}  // namespace
