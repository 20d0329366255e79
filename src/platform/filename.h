// File names as the file system spells them. The system holds a name as the
// glyph bytes the user typed (code page 437); the file calls turn it into the
// bytes (POSIX) or wide characters (Windows) of the same characters.
#pragma once

#include <string>

#ifdef _WIN32
// The name's characters as UTF-16, for the wide-character file calls.
std::wstring fs_name(const char* name);
// The other way: a name the system found (such as its own location) as glyph
// bytes; false if a character of it has no glyph.
bool glyph_name(const std::wstring& name, std::string* out);
#else
// The name in the encoding of the current locale (LC_CTYPE): UTF-8 in a
// UTF-8 locale. ASCII stays as it is, and so does a byte whose character the
// locale cannot spell.
std::string fs_name(const char* name);
// The other way: a name the system found (such as its own location) as glyph
// bytes; false if a character of it has no glyph.
bool glyph_name(const std::string& name, std::string* out);
#endif
