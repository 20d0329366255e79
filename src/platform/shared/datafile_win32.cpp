// The program's installed data files on Windows: beside the executable (or
// DWELLER_DATA_FROM_BIN relative to it). The folder is kept as the system
// gives it, in wide characters, since its name may hold characters that have
// no glyph (a user folder in Cyrillic, Greek or CJK): the name handed to the
// system is data_folder_mark and the file's own name, which fs_name spells
// with the folder in front.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#include <string>

#include "backend.h"
#include "filename.h"
#include "platform.h"

// The executable's folder and the data folder below it, once; empty if the
// system cannot say where the executable is.
const std::wstring& data_folder()
{
    static std::wstring folder;
    static bool found = false;
    if (found)
        return folder;
    found = true;
    // A path may be longer than MAX_PATH; the buffer grows until it fits.
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0)
            return folder;
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        if (exe.size() >= 32768)
            return folder;
        exe.resize(exe.size() * 2);
    }
    size_t slash = exe.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return folder;
    exe.resize(slash);
    folder = exe + L"\\" + fs_wide(fs_name(DWELLER_DATA_FROM_BIN));
    return folder;
}

const char* system_data_file(const char* name, char* out, int cap)
{
    size_t len = std::strlen(name);
    if (data_folder().empty() || len + 2 > static_cast<size_t>(cap))
        return name;
    out[0] = data_folder_mark;
    std::memcpy(out + 1, name, len + 1);
    return sys_file_kind(out) == sys_file_missing ? name : out;
}
