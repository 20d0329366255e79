// The program's installed data files, found from the executable's location:
// DWELLER_DATA_FROM_BIN is the data directory relative to the binary
// directory of the install (share/dweller seen from bin).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "filename.h"
#include "platform.h"

const char* sys_data_file(const char* name, char* out, int cap)
{
    // Through the file calls, so a replay sees a copy that it saved itself.
    if (sys_file_kind(name) != sys_file_missing)
        return name;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return name;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash)
        return name;
    *slash = 0;
    int len = std::snprintf(out, static_cast<size_t>(cap), "%s/%s/%s", exe, DWELLER_DATA_FROM_BIN, name);
    if (len < 0 || len >= cap || access(out, F_OK) != 0)
        return name;
    // As the glyph bytes that the file calls take.
    std::string glyphs;
    if (!glyph_name(out, &glyphs) || glyphs.size() >= static_cast<size_t>(cap))
        return name;
    std::memcpy(out, glyphs.c_str(), glyphs.size() + 1);
    return out;
}
