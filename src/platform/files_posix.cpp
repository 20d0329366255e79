// Replacing a file safely on a POSIX system: the new contents go to a
// temporary file beside the target, which is renamed over it only once it is
// complete and on disk, so a failure at any step leaves the old file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "files_test_hook.h"
#include "platform.h"

const char sys_newline[] = "\n";

int files_fail_at = 0;
int files_fail_errno = 0;

namespace {

int step_count;

// Counts one step; true if the test hook makes this one fail (errno is set).
bool hooked_failure()
{
    if (++step_count != files_fail_at)
        return false;
    errno = files_fail_errno;
    return true;
}

int last_error()
{
    return errno ? errno : EIO;
}

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save really replaces: through symbolic links to what they name
// (which need not exist yet), so the links themselves survive.
std::string target_of(const char* path)
{
    std::string target = path;
    struct stat st;
    for (int hops = 0; hops < 40 && lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); hops++) {
        char link[PATH_MAX];
        ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        std::string next(link, static_cast<size_t>(n));
        target = next[0] == '/' ? next : directory_of(target) + "/" + next;
    }
    return target;
}

// A template for mkstemp in the target's directory; the name is kept short
// enough that a long target name still leaves room for the suffix.
std::string temporary_template(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = path.substr(dir.size()).substr(0, 200);
    return dir + "." + base + ".XXXXXX";
}

// The mode a new file gets from open(): 0666 less the process's umask.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int write_all(int fd, const char* data, int n)
{
    int done = 0;
    while (done < n) {
        int chunk = n - done < files_chunk ? n - done : files_chunk;
        if (hooked_failure())
            return -1;
        ssize_t w = write(fd, data + done, static_cast<size_t>(chunk));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return -1;
        if (w == 0) {
            errno = EIO;
            return -1;
        }
        done += static_cast<int>(w);
    }
    return 0;
}

// Gives the new file the old one's owner and permission bits, or the usual
// mode of a new file.
int copy_mode(int fd, const std::string& target)
{
    struct stat st;
    mode_t mode = new_file_mode();
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Only a privileged process may give the file away; otherwise it
        // stays ours, which is no reason to fail the save.
        if (fchown(fd, st.st_uid, st.st_gid) != 0)
            errno = 0;
        mode = st.st_mode & 07777;
    }
    if (hooked_failure())
        return -1;
    return fchmod(fd, mode);
}

// Makes the rename itself durable; the new file is already in place, so a
// failure here is not one of the save.
void sync_directory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Writes the temporary file completely and durably; 0 or an error code.
int fill_temporary(int fd, const std::string& target, const char* data, int n)
{
    if (write_all(fd, data, n) != 0 || copy_mode(fd, target) != 0)
        return last_error();
    if (hooked_failure() || fsync(fd) != 0)
        return last_error();
    return 0;
}

}  // namespace

int sys_replace_file(const char* path, const char* data, int n)
{
    step_count = 0;
    std::string target = target_of(path);
    // Replacing needs only a writable directory; a file the user may not
    // write to stays as it is, as it would for a write in place.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0)
        return last_error();
    std::string temp = temporary_template(target);
    if (hooked_failure())
        return last_error();
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return last_error();
    int error = fill_temporary(fd, target, data, n);
    int close_error = hooked_failure() ? last_error() : 0;  // closed all the same
    if (close(fd) != 0)
        close_error = last_error();
    if (!error)
        error = close_error;
    if (!error && (hooked_failure() || std::rename(temp.c_str(), target.c_str()) != 0))
        error = last_error();
    if (error) {
        unlink(temp.c_str());
        return error;
    }
    sync_directory(directory_of(target));
    return files_replaced();
}

const char* sys_error_text(int code)
{
    return std::strerror(code);
}

std::FILE* file_create_new(const char* path, bool* exists, int* error)
{
    *exists = false;
    // O_EXCL: nothing already there is opened, not even through a link.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *exists = errno == EEXIST;
        *error = last_error();
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    if (!file) {
        *error = last_error();
        close(fd);
        unlink(path);
    }
    return file;
}
