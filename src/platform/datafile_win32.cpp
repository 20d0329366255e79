// The program's installed data files on Windows: beside the executable (or
// DWELLER_DATA_FROM_BIN relative to it), in the narrow code page that the C
// runtime's file functions read.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform.h"

static bool exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

const char* sys_data_file(const char* name, char* out, int cap)
{
    if (exists(name))
        return name;
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe)
        return name;
    char* slash = std::strrchr(exe, '\\');
    char* other = std::strrchr(exe, '/');
    if (other > slash)
        slash = other;
    if (!slash)
        return name;
    *slash = 0;
    int len = std::snprintf(out, static_cast<size_t>(cap), "%s\\%s\\%s", exe, DWELLER_DATA_FROM_BIN, name);
    if (len < 0 || len >= cap || !exists(out))
        return name;
    return out;
}
