#include "wholefile.h"

#include <cerrno>
#include <filesystem>

#include "disk.h"

int read_whole(const std::string& path, size_t cap, std::string& data)
{
    data.clear();
    std::error_code size_error;
    const auto size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > cap)
        return result_too_large;
    int file;
    if (int error = disk_open_named(path, &file))
        return error;
    char buffer[65536];
    int got, result = 0;
    while ((got = disk_read_file(file, buffer, sizeof buffer)) > 0) {
        if (static_cast<size_t>(got) > cap - data.size()) {
            result = result_too_large;
            break;
        }
        data.append(buffer, static_cast<size_t>(got));
    }
    if (result == 0 && got < 0)
        result = errno ? errno : EIO;
    disk_close_file(file);
    if (result != 0)
        data.clear();
    return result;
}
