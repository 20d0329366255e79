// File names as the file system spells them. The system holds a name as the
// glyph bytes the user typed (code page 437); the file calls turn it into the
// bytes (POSIX) or wide characters (Windows) of the same characters.
#pragma once

#include <string>

#ifdef _WIN32
// The name's characters as UTF-16, for the wide-character file calls; a name
// that starts with data_folder_mark is the rest of it in data_folder().
std::wstring fs_name(const char* name);
// What starts the name of a file in the program's data folder (sys_data_file,
// datafile_win32.cpp): a control code, which no name typed into the program
// can hold (the line reader takes none) and no Windows file name may.
constexpr char data_folder_mark = '\x01';
// The program's data folder as the system spells it, or empty if the
// executable's location is unknown.
const std::wstring& data_folder();
#else
// The name in the encoding of the current locale (LC_CTYPE): UTF-8 in a
// UTF-8 locale. ASCII stays as it is, and so does a byte whose character the
// locale cannot spell.
std::string fs_name(const char* name);
// The other way: a name the system found (such as its own location) as glyph
// bytes; false if a character of it has no glyph.
bool glyph_name(const std::string& name, std::string* out);
#endif
