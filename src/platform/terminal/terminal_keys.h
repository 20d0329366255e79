// Key decoding of the terminal backend: the bytes a terminal sends, turned
// into the console's key codes (an arrow as key_extended then key_up, ...).
//
// A pure function of the bytes and of the pauses between them: no terminal,
// no clock, no allocation, and a few bytes of state, so a test or a fuzz
// target can drive it directly. The backend feeds it every byte it reads and
// tells it when the input has paused for the escape delay.
//
// What is not a key never becomes one: escape sequences and strings
// (ESC [ ... final, ESC O ..., ESC ] ... BEL or ESC \, ESC P, ESC _, ESC ^,
// ESC X), also in their 8-bit forms (CSI 0x9B, as a byte or as U+009B), are
// swallowed whole however long they are; only those of known keys give codes. ESC followed at once by anything else is an Alt chord, which
// gives nothing; a lone ESC is Escape only once the input has paused. Text is
// read as UTF-8; a character gives its code page 437 code when that is 32..126
// or 128..255, and malformed bytes give nothing and take no key with them.
#pragma once

// The most codes that one byte or one pause completes.
constexpr int term_codes_max = 2;

struct term_decoder {
    int state = 0;              // where the bytes so far stand (terminal_keys.cpp)
    unsigned char seq[8] = {};  // the first bytes of an escape sequence, after ESC
    int seq_len = 0;
    bool seq_void = false;      // the sequence can give no code (too long, malformed, Alt)
    int need = 0;               // continuation bytes still to come, or bytes to skip
    unsigned value = 0;         // the UTF-8 character so far
    unsigned least = 0;         // its smallest value at this length (no overlong forms)
};

// Takes one byte; stores the codes it completes in out and returns how many
// (0..term_codes_max).
int term_decode_byte(term_decoder& d, unsigned char byte, int out[term_codes_max]);

// The input has paused for the escape delay: ends whatever is pending. A lone
// Escape (or two) gives its code; anything cut off gives none. Afterwards the
// decoder is as new.
int term_decode_pause(term_decoder& d, int out[term_codes_max]);

// Is something pending that a pause would end? The backend waits for the
// escape delay only then.
bool term_decode_pending(const term_decoder& d);
