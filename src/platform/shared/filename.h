// File names as the file system spells them. The system holds a name as the
// glyph bytes the user typed (code page 437); the file calls (files.h) take
// the bytes of the same characters in the system's own spelling: the
// locale's (POSIX), UTF-8 for the wide-character calls (Windows).
#pragma once

#include <string>

// The name in the system's spelling. POSIX: in the encoding of the current
// locale (LC_CTYPE), UTF-8 in a UTF-8 locale; ASCII stays as it is, and so
// does a byte whose character the locale cannot spell. Windows: a name that
// starts with data_folder_mark is the rest of it in data_folder().
std::string fs_name(const char* name);
// A name as the command line gives it (not glyph bytes: the narrow code page
// of the C runtime on Windows) in the same spelling; "" if it cannot be read.
std::string fs_command_name(const std::string& name);

#ifdef _WIN32
// The system's spelling as the wide-character calls take it, and back.
std::wstring fs_wide(const std::string& name);
std::string fs_narrow(const std::wstring& name);
// What starts the name of a file in the program's data folder (sys_data_file,
// datafile_win32.cpp): a control code, which no name typed into the program
// can hold (the line reader takes none) and no Windows file name may.
constexpr char data_folder_mark = '\x01';
// The program's data folder as the system spells it, or empty if the
// executable's location is unknown.
const std::wstring& data_folder();
#else
// The other way: a name the system found (such as its own location) as glyph
// bytes; false if a character of it has no glyph.
bool glyph_name(const std::string& name, std::string* out);
#endif
