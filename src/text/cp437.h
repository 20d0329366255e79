// Code page 437 glyphs: how each glyph byte is shown on a terminal.
#pragma once

// The Unicode character of each glyph byte; every one is printable.
extern const char16_t cp437_unicode[256];
// A close ASCII character of each glyph byte; every one is printable.
extern const char cp437_ascii[256];

// Writes the UTF-8 form of glyph b to out (at least 3 bytes); returns its length.
int cp437_utf8(unsigned char b, char* out);
// The glyph byte shown as Unicode character u, or -1 if none is.
int cp437_from_unicode(char32_t u);
