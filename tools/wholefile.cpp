#include "wholefile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

int read_whole(const std::string& path, size_t cap, std::string& data)
{
    data.clear();
    std::error_code size_error;
    const auto size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > cap)
        return result_too_large;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return errno ? errno : EIO;
    char buffer[65536];
    size_t got;
    int result = 0;
    errno = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (got > cap - data.size()) {
            result = result_too_large;
            break;
        }
        data.append(buffer, got);
    }
    if (result == 0 && std::ferror(f))
        result = errno ? errno : EIO;
    std::fclose(f);
    if (result != 0)
        data.clear();
    return result;
}
