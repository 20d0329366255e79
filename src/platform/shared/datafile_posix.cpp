// The program's installed data files, found from the executable's location:
// DWELLER_DATA_FROM_BIN is the data directory relative to the binary
// directory of the install (share/dweller seen from bin); else beside the
// executable, as the build tree holds them (a link to the checkout's own).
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
static bool held_folder_name(const std::string& dir, const char* name, char* out, int cap)
{
    static int folder = -1;
    static std::string held;
    if (folder >= 0 && held != dir) {
        close(folder);
        folder = -1;
    }
    if (folder < 0) {
        folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        held = dir;
    }
    if (folder < 0)
        return false;
    int len = std::snprintf(out, static_cast<size_t>(cap), "/proc/self/fd/%d/%s", folder, name);
    return len > 0 && len < cap && access(out, F_OK) == 0;
}

// name in the folder dir, as the glyph bytes that the file calls take, in
// out; false if it is not there or cannot be named.
static bool data_file_in(const std::string& dir, const char* name, char* out, int cap)
{
    int len = std::snprintf(out, static_cast<size_t>(cap), "%s/%s", dir.c_str(), name);
    if (len < 0 || len >= cap || access(out, F_OK) != 0)
        return false;
    std::string glyphs;
    if (!glyph_name(out, &glyphs) || glyphs.size() >= static_cast<size_t>(cap))
        return held_folder_name(dir, name, out, cap);
    std::memcpy(out, glyphs.c_str(), glyphs.size() + 1);
    return true;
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
    const std::string installed = std::string(exe) + "/" + DWELLER_DATA_FROM_BIN;
    if (data_file_in(installed, name, out, cap) || data_file_in(exe, name, out, cap))
        return out;
    return name;
}
