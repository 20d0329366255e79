// The plain file calls on a POSIX system (files.h). An open never blocks
// (O_NONBLOCK) unless asked to, so a FIFO or a device swapped in for a file
// is refused rather than waited on. Locks are flock's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "files.h"
#include "platform.h"

const char sys_newline[] = "\n";
const int fs_error_no_name = ENOENT, fs_error_no_folder = ENOTDIR, fs_error_folder = EISDIR,
          fs_error_denied = EACCES, fs_error_not_permitted = EPERM, fs_error_exists = EEXIST,
          fs_error_too_large = EFBIG, fs_error_io = EIO, fs_error_link = ELOOP;

namespace {

int result(bool done)
{
    return done ? 0 : errno ? errno : EIO;
}

std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What a stat call that gave got found (st), in *info.
int info_of(int got, const struct stat& st, tfs_info* info)
{
    if (got != 0)
        return result(false);
    int kind = S_ISDIR(st.st_mode) ? sys_file_directory : S_ISREG(st.st_mode) ? sys_file_regular : sys_file_special;
    uid_t user = geteuid();
    uint64_t changed = static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_ctim.tv_nsec);
    // The group's write bit counts as another's: the group may hold others.
    bool shared = (st.st_mode & 022) != 0 || (st.st_uid != user && st.st_uid != 0);
    *info = {kind, st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size), changed, static_cast<uint32_t>(st.st_nlink),
             st.st_mode & 07777u, st.st_uid, st.st_gid, st.st_uid == user, shared,
             kind == sys_file_directory && (st.st_mode & S_ISVTX) != 0, false};
    return 0;
}

// What a temporary name of a save of base starts with; six letters follow.
// The name is kept short enough that a long target name still leaves room.
std::string temporary_prefix(const std::string& target)
{
    size_t base = target.rfind('/') + 1;  // 0 without a slash
    std::string prefix = target.substr(0, base) + ".";
    prefix.append(target, base, 200);
    return prefix + ".saving.";
}

// A fresh temporary name of a save of target.
std::string temporary_name(const std::string& target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long seed = 0;
    if (seed == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 32);
    }
    std::string name = temporary_prefix(target);
    for (int i = 0; i < 6; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        name += letters[(seed >> 33) % (sizeof letters - 1)];
    }
    return name;
}

}  // namespace

int fs_look(const std::string& path, bool follow, tfs_info* info)
{
    struct stat st;
    *info = {};
    int got = follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return got != 0 && errno == ENOENT ? 0 : info_of(got, st, info);
}

int fs_target(const std::string& name, std::string* target)
{
    *target = name;
    struct stat st;
    for (int hops = 0; lstat(target->c_str(), &st) == 0 && S_ISLNK(st.st_mode); hops++) {
        if (hops == 40)
            return ELOOP;  // as opening the name would say
        char link[PATH_MAX];
        ssize_t n = readlink(target->c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        std::string next(link, static_cast<size_t>(n));
        *target = next[0] == '/' ? next : directory_of(*target) + "/" + next;
    }
    return 0;
}

int fs_open(const std::string& path, int how, tfs_file* file)
{
    int flags = O_CLOEXEC | O_NOCTTY | (how & fs_waiting ? 0 : O_NONBLOCK);
    flags |= how & fs_writing ? (how & fs_reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    flags |= (how & fs_new ? O_CREAT | O_EXCL : 0) | (how & fs_no_link ? O_NOFOLLOW : 0);
    *file = open(path.c_str(), flags, 0600);
    return result(*file >= 0);
}

int fs_info(tfs_file file, tfs_info* info)
{
    struct stat st;
    int error = info_of(fstat(file, &st), st, info);
    info->terminal = !error && info->kind == sys_file_special && isatty(file);
    return error;
}

int fs_read(tfs_file file, char* bytes, size_t n, int64_t at, size_t* got)
{
    ssize_t r;
    do {
        if (at < 0 && backend_take_signals)
            backend_take_signals();  // a long read cannot hold the program
        r = at < 0 ? read(file, bytes, n) : pread(file, bytes, n, static_cast<off_t>(at));
    } while (r < 0 && errno == EINTR);
    *got = r < 0 ? 0 : static_cast<size_t>(r);
    return result(r >= 0);
}

int fs_write(tfs_file file, const char* data, size_t n, int64_t at)
{
    for (size_t done = 0; done < n;) {
        ssize_t w = at < 0 ? write(file, data + done, n - done)
                           : pwrite(file, data + done, n - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? result(false) : EIO;
        done += static_cast<size_t>(w);
    }
    return 0;
}

int fs_truncate(tfs_file file, uint64_t size)
{
    return result(ftruncate(file, static_cast<off_t>(size)) == 0);
}

int fs_sync(tfs_file file, bool wait)
{
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)  // whose C library names it but has no such call
    if (!wait)
        return result(sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE) == 0);
#endif
    return wait ? result(fsync(file) == 0) : 0;
}

int fs_close(tfs_file file)
{
    return file == fs_none ? 0 : result(close(file) == 0);
}

bool fs_lock(tfs_file file, int how, int ms)
{
    // flock waits without end: the wait is a try every few milliseconds.
    for (int waited = 0;; waited += 5) {
        if (flock(file, (how == fs_exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;  // a file system without locks: a save goes on without
        if (waited >= ms)
            return false;
        if (backend_take_signals)
            backend_take_signals();
        timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

int fs_rename(const std::string& from, const std::string& to)
{
    return result(rename(from.c_str(), to.c_str()) == 0);
}

void fs_unlink(const std::string& path)
{
    unlink(path.c_str());
}

int fs_sync_folder(const std::string& folder)
{
    // A file system that cannot sync a folder is taken at its word.
    int d = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = d < 0 || (fsync(d) != 0 && errno != EINVAL) ? result(false) : 0;
    if (d >= 0)
        close(d);
    return error;
}

int fs_may_write(const std::string& path, const tfs_info* info)
{
    return result(info ? access(path.c_str(), W_OK) == 0 : access(directory_of(path).c_str(), W_OK | X_OK) == 0);
}

std::string fs_state_folder(bool make)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder = state && state[0] == '/'  ? std::string(state) + "/dweller"
                         : home && home[0] == '/' ? std::string(home) + "/.local/state/dweller"
                                                  : "";
    // Its missing folders are made for the user alone, each lasting on disk.
    for (size_t at = 0; make && !folder.empty() && at != std::string::npos;) {
        at = folder.find('/', at + 1);
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) == 0 ? fs_sync_folder(directory_of(part)) != 0 : errno != EEXIST)
            return "";
    }
    return folder;
}

int fs_make_new(const std::string& target, const tfs_info*, tfs_new* f)
{
    f->unnamed = false;
#ifdef O_TMPFILE
    // The name is given through /proc; without it the file could not get one.
    if (access("/proc/self/fd", X_OK) == 0) {
        f->file = open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if ((f->unnamed = f->file >= 0) && fs_lock(f->file, fs_exclusive, 0))
            return 0;
        // A file system without unnamed files: a named one instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return result(false);
    }
#endif
    // A clean-up that got the lock first has removed the name: then another.
    for (int tries = 0; tries < 100; tries++) {
        f->name = temporary_name(target);
        if ((f->file = open(f->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) < 0 && errno == EEXIST)
            continue;
        if (f->file < 0)
            return result(false);
        struct stat held, named;
        if (fs_lock(f->file, fs_exclusive, 0) && fstat(f->file, &held) == 0 && lstat(f->name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return 0;
        close(f->file);
    }
    return EEXIST;
}

int fs_name_new(tfs_new* f, const std::string& target, tfs_file* lock)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f->file);
    for (int tries = 0; f->unnamed && tries <= 100; tries++) {  // the target's own name first
        f->name = tries == 0 ? target : temporary_name(target);
        f->unnamed = linkat(AT_FDCWD, proc, AT_FDCWD, f->name.c_str(), AT_SYMLINK_FOLLOW) != 0;
        if (f->unnamed && errno != EEXIST)
            return result(false);
    }
    *lock = f->unnamed ? fs_none : dup(f->file);
    return f->unnamed ? EEXIST : result(*lock >= 0);
}

void fs_temporaries(const std::string& target, std::vector<std::string>* paths)
{
    std::string prefix = temporary_prefix(target), folder = target.substr(0, target.rfind('/') + 1);
    if (DIR* d = opendir(folder.empty() ? "." : folder.c_str())) {
        while (dirent* entry = readdir(d))
            if ((folder + entry->d_name).size() == prefix.size() + 6 && (folder + entry->d_name).rfind(prefix, 0) == 0)
                paths->push_back(folder + entry->d_name);
        closedir(d);
    }
}

int fs_set_mode(tfs_file file, const tfs_info* old)
{
    mode_t mask = umask(0);
    umask(mask);
    // Only a privileged process may give the file away; otherwise it stays
    // ours, which is no reason to fail the save.
    if (old && fchown(file, old->owner, old->group) != 0)
        errno = 0;
    return result(fchmod(file, old ? old->mode : 0666 & ~mask) == 0);
}

int file_create_new(const char* path, std::FILE** stream)
{
    // O_EXCL: nothing already there is opened, not even through a link.
    int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST)
        return result_exists;
    *stream = file < 0 ? nullptr : fdopen(file, "w");
    int error = *stream ? 0 : result(false);
    if (!*stream && file >= 0) {
        close(file);
        unlink(path);
    }
    return error;
}

void file_remove(const char* path)
{
    unlink(path);
}

bool file_deleted(std::FILE* file)
{
    struct stat st;
    return fstat(fileno(file), &st) == 0 && st.st_nlink == 0;
}
