// Reading files on a POSIX system. Nothing is opened before stat has shown a
// regular file, and the open itself cannot block (O_NONBLOCK), so a FIFO or a
// device swapped in meanwhile is refused rather than waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backend.h"
#include "disk.h"
#include "filename.h"
#include "platform.h"

namespace {

// A descriptor of the regular file name, or -1.
int open_regular(const std::string& name)
{
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace


int disk_file_kind(const char* path)
{
    std::string name = fs_name(path);
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? sys_file_missing : sys_file_unreadable;
    if (S_ISDIR(st.st_mode))
        return sys_file_directory;
    if (!S_ISREG(st.st_mode))
        return sys_file_special;
    int fd = open_regular(name);
    if (fd < 0)
        return sys_file_unreadable;
    close(fd);
    return sys_file_regular;
}

int disk_open_file(const char* path)
{
    return open_regular(fs_name(path));
}

int disk_read_file(int file, char* bytes, int cap)
{
    for (;;) {
        if (backend_take_signals)
            backend_take_signals();
        ssize_t n = read(file, bytes, static_cast<size_t>(cap));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return -1;
    }
}

void disk_close_file(int file)
{
    close(file);
}
