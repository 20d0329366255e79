// What a JSON string holds for each byte of well-formed UTF-8: the byte
// itself, a backslash and a letter, or \u and four hex digits. The cast
// writer writes these; the SGR writer counts a cast's bytes by them when it
// chooses between ways of drawing a frame.
#pragma once

struct tjson_escapes {
    char bytes[256][8];  // the length in the last
};

inline constexpr tjson_escapes json_escapes = [] {
    tjson_escapes e{};
    const char* hex = "0123456789abcdef";
    for (int b = 0; b < 256; b++) {
        char* x = e.bytes[b];
        const char letter = b == '"' || b == '\\' ? static_cast<char>(b) : b == '\n' ? 'n' : b == '\r' ? 'r'
                          : b == '\b' ? 'b' : b == '\t' ? 't' : 0;
        if (letter) {
            x[0] = '\\', x[1] = letter, x[7] = 2;
        } else if (b < 0x20 || b == 0x7F) {
            x[0] = '\\', x[1] = 'u', x[2] = '0', x[3] = '0', x[4] = hex[b >> 4], x[5] = hex[b & 15], x[7] = 6;
        } else {
            x[0] = static_cast<char>(b), x[7] = 1;
        }
    }
    return e;
}();
