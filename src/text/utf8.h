// UTF-8, read and written one way everywhere: text files, names and titles
// in casts, the browser's key names. (The terminal's key decoder takes its
// input a byte at a time as it arrives, and keeps its own small state
// machine for that: terminal_keys.cpp.)
#pragma once

#include <cstddef>

// What utf8_char gives for bytes that are not a well-formed character.
constexpr char32_t utf8_bad = 0xFFFFFFFF;

// The character that starts at data[at] (at < size): returns how many bytes
// it takes, with *u set to it, or to utf8_bad when the bytes are not well
// formed: a byte that starts no character takes 1; a character cut short, by
// a byte that does not continue it or by the end, takes the bytes before
// that; an overlong form, a surrogate or a value past U+10FFFF takes its
// whole length.
size_t utf8_char(const unsigned char* data, size_t size, size_t at, char32_t* u);

// Writes the UTF-8 form of u (at most U+10FFFF) to out, which has room for
// 4 bytes; returns its length.
int utf8_put(char32_t u, char* out);
