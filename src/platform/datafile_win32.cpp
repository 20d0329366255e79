// The program's installed data files on Windows: beside the executable (or
// DWELLER_DATA_FROM_BIN relative to it), named as glyph bytes like every name
// the file calls take.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#include <string>

#include "filename.h"
#include "platform.h"

static bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char* sys_data_file(const char* name, char* out, int cap)
{
    // Through the file calls, so a replay sees a copy that it saved itself.
    if (sys_file_kind(name) != sys_file_missing)
        return name;
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return name;
    std::wstring path(exe, n);
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return name;
    path.resize(slash);
    path += L"\\" + fs_name(DWELLER_DATA_FROM_BIN) + L"\\" + fs_name(name);
    std::string glyphs;
    if (!exists(path) || !glyph_name(path, &glyphs) || glyphs.size() >= static_cast<size_t>(cap))
        return name;
    std::memcpy(out, glyphs.c_str(), glyphs.size() + 1);
    return out;
}
