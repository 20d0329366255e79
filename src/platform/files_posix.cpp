// Replacing a file safely on a POSIX system. The new contents go to a file of
// their own beside the target, which takes the target's name only once it is
// complete and on disk, so a failure at any step leaves the old file whole.
// On Linux that file has no name at all until then (O_TMPFILE), so a save
// killed midway leaves nothing behind; it takes a temporary name only for the
// moment before the rename, and what a save killed in that moment left is
// removed by the next save of the same file.
//
// Where a rename cannot do it (the folder may not be written, or the file has
// other hard links that must see the new page), the file is rewritten in
// place instead, with its old bytes kept in memory and written back if any
// step fails.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "disk.h"
#include "filename.h"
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
std::string target_of(const std::string& path)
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

// What a temporary name of a save of base starts with; six letters follow.
// The name is kept short enough that a long target name still leaves room.
std::string temporary_prefix(const std::string& base)
{
    std::string prefix = ".";
    prefix.append(base, 0, 200);
    prefix += ".saving.";
    return prefix;
}

// A template for mkstemp: a temporary name in the target's directory.
std::string temporary_template(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return dir + temporary_prefix(path.substr(dir.size())) + "XXXXXX";
}

// Removes what a save of target that was killed between naming its new file
// and renaming it left behind: files of ours of exactly that name's form.
void remove_leftovers(const std::string& target)
{
    std::string dir = directory_of(target);
    size_t slash = target.rfind('/');
    std::string prefix = temporary_prefix(slash == std::string::npos ? target : target.substr(slash + 1));
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid())
            unlink(path.c_str());
    }
    closedir(d);
}

// The mode a new file gets from open(): 0666 less the process's umask.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes all n bytes at offset at, a chunk of at most most bytes (and a
// step) at a time.
int write_all(int fd, const char* data, int n, off_t at, int most = files_chunk)
{
    int done = 0;
    while (done < n) {
        int chunk = n - done < most ? n - done : most;
        if (hooked_failure())
            return -1;
        ssize_t w = pwrite(fd, data + done, static_cast<size_t>(chunk), at + done);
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

// --- the atomic replace -----------------------------------------------------------

// The new file, while it is being written.
struct tnew_file {
    int fd;
    bool unnamed;      // made with O_TMPFILE: it has no name yet
    std::string name;  // its temporary name once it has one
};

// Makes the new file in the target's directory: unnamed where the system can
// give it a name later, else under a fresh temporary name.
int create_new_file(const std::string& target, tnew_file* f)
{
    f->name = temporary_template(target);
#ifdef O_TMPFILE
    // The name is given through /proc; without it the file could not get one.
    if (access("/proc/self/fd", X_OK) == 0) {
        f->fd = open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (f->fd >= 0) {
            f->unnamed = true;
            return 0;
        }
        // A file system without unnamed files: make a named one instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return last_error();
    }
#endif
    f->unnamed = false;
    f->fd = mkstemp(f->name.data());
    return f->fd < 0 ? last_error() : 0;
}

// Gives an unnamed new file its name: the target's own if there is no file
// by that name yet, else a fresh temporary name beside it.
int name_new_file(tnew_file* f, const std::string& target)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f->fd);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        f->name = target;
        f->unnamed = false;
        return 0;
    }
    if (errno != EEXIST)
        return last_error();
    std::string tmpl = f->name;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(getpid()) << 32);
    for (int tries = 0; tries < 100; tries++) {
        f->name = tmpl;
        for (size_t i = f->name.size() - 6; i < f->name.size(); i++) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            f->name[i] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        if (linkat(AT_FDCWD, proc, AT_FDCWD, f->name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            f->unnamed = false;
            return 0;
        }
        if (errno != EEXIST)
            return last_error();
    }
    return EEXIST;
}

// Gives the new file the old one's owner and permission bits, or the usual
// mode of a new file.
int copy_mode(int fd, const struct stat* old)
{
    mode_t mode = new_file_mode();
    if (old) {
        // Only a privileged process may give the file away; otherwise it
        // stays ours, which is no reason to fail the save.
        if (fchown(fd, old->st_uid, old->st_gid) != 0)
            errno = 0;
        mode = old->st_mode & 07777;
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

// Completes the new file f once its bytes are written (error: 0, or why they
// could not be) and puts it in place of target: its mode, a sync, and the
// rename. 0, or the error; a created file that failed is not left behind. An
// unnamed file takes its temporary name while its descriptor is still open,
// the moment before it is renamed over the target.
int finish_new_file(const std::string& target, const struct stat* old, tnew_file* f, int error)
{
    if (!error && copy_mode(f->fd, old) != 0)
        error = last_error();
    if (!error && (hooked_failure() || fsync(f->fd) != 0))
        error = last_error();
    if (!error && f->unnamed)
        error = name_new_file(f, target);
    int close_error = hooked_failure() ? last_error() : 0;  // closed all the same
    if (close(f->fd) != 0)
        close_error = last_error();
    if (!error)
        error = close_error;
    if (!error && (hooked_failure() || std::rename(f->name.c_str(), target.c_str()) != 0))
        error = last_error();
    if (error && !f->unnamed)
        unlink(f->name.c_str());  // also a new target whose save failed
    if (!error)
        sync_directory(directory_of(target));
    return error;
}

int replace_atomically(const std::string& target, const struct stat* old, const char* data, int n,
                       tnew_file* f)
{
    int error = write_all(f->fd, data, n, 0) != 0 ? last_error() : 0;
    return finish_new_file(target, old, f, error);
}

// --- the replace in place ----------------------------------------------------------

// A rewrite keeps the old bytes in memory; a file larger than this is left
// alone rather than held.
constexpr off_t in_place_limit = 64 << 20;

// Reads the whole file into old; 0 or an error code.
int read_all(int fd, off_t size, std::string* old)
{
    old->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < old->size()) {
        ssize_t r = pread(fd, old->data() + done, old->size() - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return last_error();
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    old->resize(done);
    return 0;
}

// Writes old back over whatever a failed rewrite left; best effort, as there
// is nothing better to do with a failure here.
void write_back(int fd, const std::string& old)
{
    int saved_fail_at = files_fail_at;
    files_fail_at = 0;
    if (write_all(fd, old.data(), static_cast<int>(old.size()), 0) == 0)
        (void)!ftruncate(fd, static_cast<off_t>(old.size()));
    fsync(fd);
    files_fail_at = saved_fail_at;
}

// Rewrites the existing file target with data; 0, or an error code with the
// old bytes back in place. Steps: opening, each write, cutting to length,
// syncing, closing.
int replace_in_place(const std::string& target, const char* data, int n)
{
    if (hooked_failure())
        return last_error();
    int fd = open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISREG(st.st_mode) ? last_error() : sys_error_not_regular;
        close(fd);
        return error;
    }
    std::string old;
    int error = st.st_size > in_place_limit ? EFBIG : read_all(fd, st.st_size, &old);
    if (!error && (write_all(fd, data, n, 0) != 0 || hooked_failure() || ftruncate(fd, n) != 0))
        error = last_error();
    if (!error && (hooked_failure() || fsync(fd) != 0))
        error = last_error();
    if (error && !old.empty())
        write_back(fd, old);
    int close_error = hooked_failure() ? last_error() : 0;
    if (close(fd) != 0)
        close_error = last_error();
    if (!error && close_error) {
        // The rewrite may not have reached the disk: put the old bytes back.
        int again = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (again >= 0) {
            write_back(again, old);
            close(again);
        }
        error = close_error;
    }
    return error;
}

// What stands at target: *exists, with its status in *st. 0 when a save may
// go ahead, else why not: a folder, a device, FIFO or socket, or a file the
// user may not write to (replacing needs only a writable directory, but such
// a file stays as it is, as it would for a write in place).
int check_target(const std::string& target, struct stat* st, bool* exists)
{
    *exists = stat(target.c_str(), st) == 0;
    if (!*exists)
        return 0;
    if (S_ISDIR(st->st_mode))
        return EISDIR;
    if (!S_ISREG(st->st_mode))
        return sys_error_not_regular;
    return access(target.c_str(), W_OK) == 0 ? 0 : last_error();
}

// The save itself, in whichever way it can be made; 0 or the error.
int replace_file(const char* path, const char* data, int n)
{
    std::string target = target_of(fs_name(path));
    struct stat st;
    bool exists;
    if (int refused = check_target(target, &st, &exists))
        return refused;
    // Other names of the file must see the new page too.
    if (exists && st.st_nlink > 1)
        return replace_in_place(target, data, n);
    if (hooked_failure()) {
        int error = last_error();
        // A hooked failure to create stands for a directory we may not write.
        return exists && (error == EACCES || error == EPERM) ? replace_in_place(target, data, n) : error;
    }
    remove_leftovers(target);
    tnew_file f;
    if (int error = create_new_file(target, &f))
        return exists && (error == EACCES || error == EPERM) ? replace_in_place(target, data, n) : error;
    return replace_atomically(target, exists ? &st : nullptr, data, n, &f);
}

}  // namespace

int disk_replace_file(const char* path, const char* data, int n)
{
    step_count = 0;
    int error = replace_file(path, data, n);
    return error ? error : files_replaced();
}

const char* sys_error_text(int code)
{
    if (code == sys_error_not_regular)
        return "not a regular file";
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

int disk_replace_refusal(const char* path)
{
    std::string target = target_of(fs_name(path));
    struct stat st;
    bool exists;
    if (int refused = check_target(target, &st, &exists))
        return refused;
    return exists || access(directory_of(target).c_str(), W_OK | X_OK) == 0 ? 0 : last_error();
}

// --- the replace, streamed ---------------------------------------------------------

struct disk_stream {
    int fd;
    bool special;  // a device, FIFO or socket, written as it is
    // Otherwise the new file and what it replaces.
    tnew_file file;
    std::string target;
    bool exists;
    struct stat old;
    off_t size;
    off_t flushing;  // bytes before this are on their way to the disk
};

// A stream's bytes start on their way to the disk once there are this many
// more, while the run goes on, so that the sync at the end has little left
// to wait for.
constexpr off_t flush_every = 1 << 20;

disk_stream* disk_stream_open(const char* path, int* error)
{
    step_count = 0;
    if (!*path) {
        *error = ENOENT;
        return nullptr;
    }
    // A device, FIFO or socket, and still one once open: a file put in its
    // place meanwhile is not written over but replaced like any other.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = last_error();
            return nullptr;
        }
        if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            return new disk_stream{fd, true, {}, {}, false, {}, 0, 0};
        close(fd);
    }
    auto* s = new disk_stream{-1, false, {}, target_of(path), false, {}, 0, 0};
    *error = check_target(s->target, &s->old, &s->exists);
    if (!*error && hooked_failure())
        *error = last_error();
    if (!*error) {
        remove_leftovers(s->target);
        *error = create_new_file(s->target, &s->file);
    }
    if (*error) {
        delete s;
        return nullptr;
    }
    s->fd = s->file.fd;
    return s;
}

int disk_stream_write(disk_stream* s, const char* data, size_t n)
{
    while (n > 0) {
        int piece = n < (1u << 30) ? static_cast<int>(n) : 1 << 30;
        if (!s->special) {
            if (write_all(s->fd, data, piece, s->size, files_stream_chunk) != 0)
                return last_error();
            s->size += piece;
#ifdef SYNC_FILE_RANGE_WRITE
            if (s->size - s->flushing >= flush_every) {
                sync_file_range(s->fd, s->flushing, s->size - s->flushing, SYNC_FILE_RANGE_WRITE);
                s->flushing = s->size;
            }
#endif
        } else {
            ssize_t w = write(s->fd, data, static_cast<size_t>(piece));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? last_error() : EIO;
            piece = static_cast<int>(w);
        }
        data += piece;
        n -= static_cast<size_t>(piece);
    }
    return 0;
}

int disk_stream_finish(disk_stream* s)
{
    int error;
    if (s->special)
        error = close(s->fd) == 0 ? 0 : last_error();
    else
        error = finish_new_file(s->target, s->exists ? &s->old : nullptr, &s->file, 0);
    bool special = s->special;
    delete s;
    return error || special ? error : files_replaced();
}

void disk_stream_abandon(disk_stream* s)
{
    close(s->fd);
    if (!s->special && !s->file.unnamed)
        unlink(s->file.name.c_str());
    delete s;
}
