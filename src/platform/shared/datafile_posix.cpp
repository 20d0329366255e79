// The program's installed data files, found from the executable's location:
// DWELLER_DATA_FROM_BIN is the data directory relative to the binary
// directory of the install (share/dweller seen from bin).
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend.h"
#include "filename.h"

// The file name in the folder dir as the file calls can open it when dir's
// own name has no glyph bytes (a character outside code page 437, or a
// locale that cannot read it, such as C): the folder held open for the rest
// of the run and named through /proc/self/fd, in ASCII. false if it cannot be.
static bool held_folder_name(const char* dir, const char* name, char* out, int cap)
{
    static int folder = -1;
    if (folder < 0)
        folder = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    int len = std::snprintf(out, static_cast<size_t>(cap), "/proc/self/fd/%d/%s", folder, name);
    return len > 0 && len < cap && access(out, F_OK) == 0;
}

const char* system_data_file(const char* name, char* out, int cap)
{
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
    if (!glyph_name(out, &glyphs) || glyphs.size() >= static_cast<size_t>(cap)) {
        std::string dir = std::string(exe) + "/" + DWELLER_DATA_FROM_BIN;
        return held_folder_name(dir.c_str(), name, out, cap) ? out : name;
    }
    std::memcpy(out, glyphs.c_str(), glyphs.size() + 1);
    return out;
}
