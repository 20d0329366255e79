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
// place instead, with a journal of the old and new bytes made durable first
// (journal.h), so that whatever cuts the rewrite off, the old page can be put
// back; a failure midway writes the old bytes back at once.
//
// Every save holds an advisory lock (flock) on the file it writes: its new
// file from before that has a name, or the file it rewrites in place. The
// clean-up of what killed saves left removes only files it can lock, and a
// recovery settles a journal only while it holds the file's lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
#include "journal.h"
#include "platform.h"

const char sys_newline[] = "\n";

#ifdef DWELLER_FILES_TEST_HOOK
int files_fail_at = 0;
int files_fail_errno = 0;
#endif

namespace {

#ifdef DWELLER_FILES_TEST_HOOK
int step_count;

// Counts one step; true if the test hook makes this one fail (errno is set).
bool hooked_failure()
{
    if (++step_count != files_fail_at)
        return false;
    errno = files_fail_errno;
    return true;
}
#else
constexpr bool hooked_failure()
{
    return false;
}
#endif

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
// (which need not exist yet), so the links themselves survive. 0, or ELOOP
// for links that never end in anything else, as opening the name would say.
int target_of(const std::string& path, std::string* target)
{
    *target = path;
    struct stat st;
    for (int hops = 0; lstat(target->c_str(), &st) == 0 && S_ISLNK(st.st_mode); hops++) {
        if (hops == 40)
            return ELOOP;
        char link[PATH_MAX];
        ssize_t n = readlink(target->c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        std::string next(link, static_cast<size_t>(n));
        *target = next[0] == '/' ? next : directory_of(*target) + "/" + next;
    }
    return 0;
}

// Waits for the advisory lock op (LOCK_EX, LOCK_SH) on fd; where the file
// system has no locks, goes on without. A quit signal ends the wait, and the
// program, as in a key wait.
void lock_file(int fd, int op)
{
    while (flock(fd, op) != 0 && errno == EINTR)
        if (backend_take_signals)
            backend_take_signals();
}

// Are a and b the same file?
bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The last part of path: the name in its folder.
std::string base_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

// Removes the leftover at path, a regular file of ours with one name (st),
// unless a live save holds it: only a file whose lock it gets, and that the
// name still names, is removed.
void remove_if_unlocked(const std::string& path, const struct stat& st)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && same_file(held, st) &&
        lstat(path.c_str(), &named) == 0 && same_file(named, held) && named.st_nlink == 1)
        unlink(path.c_str());
    close(fd);
}

// Removes what a save of target that was killed between naming its new file
// and renaming it left behind: files of ours of exactly that name's form,
// that no live save holds.
void remove_leftovers(const std::string& target)
{
    std::string dir = directory_of(target);
    std::string prefix = temporary_prefix(base_of(target));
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
            remove_if_unlocked(path, st);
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

// Writes all n bytes at offset at; with a piece size, a piece at a time,
// each a step of the test hook, else all at once and no step.
int write_at(int fd, const char* data, size_t n, off_t at, size_t piece)
{
    size_t done = 0;
    while (done < n) {
        size_t chunk = piece ? std::min(n - done, piece) : n - done;
        if (piece && hooked_failure())
            return -1;
        ssize_t w = pwrite(fd, data + done, chunk, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return -1;
        if (w == 0) {
            errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return 0;
}

// The writes of a save, each chunk a step.
int write_all(int fd, const char* data, int n, off_t at)
{
    return write_at(fd, data, static_cast<size_t>(n < 0 ? 0 : n), at, files_chunk);
}

// --- the atomic replace -----------------------------------------------------------

// The new file, while it is being written.
struct tnew_file {
    int fd;
    bool unnamed;      // made with O_TMPFILE: it has no name yet
    std::string name;  // its temporary name once it has one
};

// Makes the new file under a fresh temporary name, and takes its lock. A
// clean-up that got the lock first has removed the name: then another one.
int create_named_file(const std::string& target, tnew_file* f)
{
    f->unnamed = false;
    for (int tries = 0; tries < 100; tries++) {
        f->name = temporary_template(target);
        f->fd = mkstemp(f->name.data());
        if (f->fd < 0)
            return last_error();
        lock_file(f->fd, LOCK_EX);
        struct stat held, named;
        if (fstat(f->fd, &held) == 0 && lstat(f->name.c_str(), &named) == 0 && same_file(held, named))
            return 0;
        close(f->fd);
    }
    return EEXIST;
}

// Makes the new file in the target's directory, locked: unnamed where the
// system can give it a name later, else under a fresh temporary name.
int create_new_file(const std::string& target, tnew_file* f)
{
    f->name = temporary_template(target);
#ifdef O_TMPFILE
    // The name is given through /proc; without it the file could not get one.
    if (access("/proc/self/fd", X_OK) == 0) {
        f->fd = open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (f->fd >= 0) {
            f->unnamed = true;
            lock_file(f->fd, LOCK_EX);
            return 0;
        }
        // A file system without unnamed files: make a named one instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return last_error();
    }
#endif
    return create_named_file(target, f);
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

// Makes a new name in dir durable; 0 or the error (a file system that cannot
// sync a folder is taken at its word).
int sync_folder(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    int error = fsync(fd) != 0 && errno != EINVAL ? last_error() : 0;
    close(fd);
    return error;
}

// Completes the new file f once its bytes are written (error: 0, or why they
// could not be) and puts it in place of target: its mode, a sync, and the
// rename, made durable. 0, or the error; a created file that failed is not
// left behind. An unnamed file takes its temporary name while its descriptor
// is still open, the moment before it is renamed over the target. The
// file's lock is held (through a second descriptor) until it has its last
// name, or none.
int finish_new_file(const std::string& target, const struct stat* old, tnew_file* f, int error)
{
    if (!error && copy_mode(f->fd, old) != 0)
        error = last_error();
    if (!error && (hooked_failure() || fsync(f->fd) != 0))
        error = last_error();
    if (!error && f->unnamed)
        error = name_new_file(f, target);
    int lock = dup(f->fd);
    if (!error && lock < 0)
        error = last_error();
    int close_error = hooked_failure() ? last_error() : 0;  // closed all the same
    if (close(f->fd) != 0)
        close_error = last_error();
    if (!error)
        error = close_error;
    if (!error && (hooked_failure() || std::rename(f->name.c_str(), target.c_str()) != 0))
        error = last_error();
    if (error && !f->unnamed)
        unlink(f->name.c_str());  // also a new target whose save failed
    if (lock >= 0)
        close(lock);
    if (!error)
        sync_folder(directory_of(target));  // the new file is in place: a failure here is not the save's
    return error;
}

// Writes the new file f whole and puts it in place of target.
int replace_atomically(const std::string& target, const struct stat* old, const char* data, int n,
                       tnew_file* f)
{
    int error = write_all(f->fd, data, n, 0) != 0 ? last_error() : 0;
    return finish_new_file(target, old, f, error);
}

// --- the journal of a save in place ------------------------------------------------
//
// In the user's state folder ($XDG_STATE_HOME/dweller, or
// ~/.local/state/dweller), named for the file's device and inode, so that
// every name of the file finds it; where there is no such folder to write,
// beside the file as .NAME.journal. Where neither can be written, the save in
// place is refused rather than made without a journal.

// Reads the whole file into *bytes; 0 or an error code.
int read_all(int fd, off_t size, std::string* bytes)
{
    bytes->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t r = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return last_error();
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    bytes->resize(done);
    return 0;
}

// The journal beside target: "" where the name would be too long.
std::string journal_beside(const std::string& target)
{
    std::string base = base_of(target);
    if (base.size() + 9 > NAME_MAX)
        return "";
    return directory_of(target) + "/." + base + ".journal";
}

// The user's state folder for journals; "" when there is no such place.
std::string state_folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/dweller";
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/state/dweller" : "";
}

// The journal of the file st in the state folder; "" when there is none.
std::string journal_in_state(const struct stat& st)
{
    std::string folder = state_folder();
    if (folder.empty())
        return "";
    return folder + "/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".journal";
}

// Makes the folders of path that are missing, for the user alone, each
// lasting on disk; 0 or the error.
int make_folders(const std::string& path)
{
    size_t at = 0;
    do {
        at = path.find('/', at + 1);
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0700) == 0) {
            if (int error = sync_folder(directory_of(folder)))
                return error;
        } else if (errno != EEXIST) {
            return last_error();
        }
    } while (at != std::string::npos);
    return 0;
}

// Writes the journal of the rewrite of the file st from old to data at path,
// durably: the journal and its name on disk. 0, or the error with nothing
// left behind.
int write_journal_at(const std::string& path, const struct stat& st, const std::string& old, const char* data,
                     int n)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return last_error();
    size_t size = static_cast<size_t>(n);
    std::string head = journal_head(st.st_dev, st.st_ino, old, data, size);
    int error = 0;
    if (write_at(fd, head.data(), head.size(), 0, 0) != 0 ||
        write_at(fd, old.data(), old.size(), static_cast<off_t>(head.size()), 0) != 0 ||
        write_at(fd, data, size, static_cast<off_t>(head.size() + old.size()), 0) != 0 || fsync(fd) != 0)
        error = last_error();
    if (close(fd) != 0 && !error)
        error = last_error();
    if (!error)
        error = sync_folder(directory_of(path));
    if (error)
        unlink(path.c_str());
    return error;
}

// Writes the journal of a rewrite of target (st) from old to data: in the
// state folder, where every name of the file finds it, else beside it; its
// path goes to *journal. 0, or the error of the place beside it.
int write_journal(const std::string& target, const struct stat& st, const std::string& old, const char* data,
                  int n, std::string* journal)
{
    std::string state = journal_in_state(st);
    if (!state.empty() && make_folders(directory_of(state)) == 0 && write_journal_at(state, st, old, data, n) == 0) {
        *journal = state;
        return 0;
    }
    std::string beside = journal_beside(target);
    if (beside.empty())
        return ENAMETOOLONG;
    if (int error = write_journal_at(beside, st, old, data, n))
        return error;
    *journal = beside;
    return 0;
}

// Reads the journal at path: journal_whole (into *j), journal_cut or
// journal_foreign; -1 when there is none or it cannot be read.
int read_journal(const std::string& path, tjournal* j)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    std::string text;
    int kind = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        kind = st.st_size > journal_limit ? journal_foreign
               : read_all(fd, st.st_size, &text) == 0 ? journal_read(text, j)
                                                      : -1;
    close(fd);
    return kind;
}

// Writes bytes over the whole open file, durably; false if that failed.
bool write_back(int fd, const std::string& bytes)
{
    return write_at(fd, bytes.data(), bytes.size(), 0, 0) == 0 &&
           ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

// What the journal at path says became of a save of the open file fd, whose
// lock is held. With change, a torn file gets its old bytes back, and a
// journal that is done with (also one about another file, or about a file
// changed since) is removed; the journal of a torn file stays until its old
// bytes are on disk again. *old (when given) gets the old bytes of a torn one.
int settle_journal(int fd, bool writable, const std::string& path, bool change, std::string* old)
{
    tjournal j;
    int kind = read_journal(path, &j);
    if (kind < 0 || kind == journal_foreign)
        return sys_recover_none;
    int found = sys_recover_undone;  // a journal cut short: its save never began the rewrite
    struct stat st;
    if (kind == journal_whole) {
        if (fstat(fd, &st) != 0)
            return sys_recover_none;
        std::string now;
        off_t longest = static_cast<off_t>(std::max(j.old_bytes.size(), j.new_bytes.size()));
        found = sys_recover_none;  // unless it is this file, and no longer than either
        if (j.device == st.st_dev && j.inode == st.st_ino && st.st_size <= longest) {
            if (read_all(fd, st.st_size, &now) != 0)
                return sys_recover_none;
            found = journal_verdict(j, now);
        }
        if (found == sys_recover_restored) {
            if (old)
                *old = j.old_bytes;
            if (change && (!writable || !write_back(fd, j.old_bytes)))
                return sys_recover_failed;
        }
    }
    if (change)
        unlink(path.c_str());
    return found;
}

// Settles the journals of the open file fd at target (st), beside it and in
// the state folder, holding its lock; the most serious of what they say.
int settle_journals(int fd, bool writable, const std::string& target, const struct stat& st, bool change,
                    std::string* old)
{
    int found = sys_recover_none;
    for (const std::string& path : {journal_beside(target), journal_in_state(st)})
        if (!path.empty())
            found = std::max(found, settle_journal(fd, writable, path, change, old));
    return found;
}

// The recovery of the file named name (sys_recover_file); with change off
// (disk_recover_look) nothing is written or removed.
int recover_named(const std::string& name, bool change, std::string* old)
{
    std::string target;
    struct stat st, journal;
    if (target_of(name, &target) != 0 || stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return sys_recover_none;
    std::string beside = journal_beside(target), state = journal_in_state(st);
    if ((beside.empty() || lstat(beside.c_str(), &journal) != 0) &&
        (state.empty() || lstat(state.c_str(), &journal) != 0))
        return sys_recover_none;
    int fd = change ? open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    bool writable = fd >= 0;
    if (fd < 0)
        fd = open(target.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return sys_recover_none;
    // A save going on holds the lock: its journal is judged once it is done.
    lock_file(fd, change ? LOCK_EX : LOCK_SH);
    int found = sys_recover_none;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        found = settle_journals(fd, writable, target, st, change, old);
    close(fd);
    return found;
}

// --- the replace in place ----------------------------------------------------------

// Makes ready to rewrite the open file fd (target) with data: takes its lock,
// so that one save or recovery of the file runs at a time, settles what an
// earlier save cut off left, reads the old bytes into *old and writes the
// journal, whose path goes to *journal. 0, or the error with the file as it was.
int prepare_rewrite(int fd, const std::string& target, const char* data, int n, std::string* old,
                    std::string* journal)
{
    lock_file(fd, LOCK_EX);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return last_error();
    settle_journals(fd, true, target, st, true, nullptr);
    if (fstat(fd, &st) != 0)
        return last_error();
    if (st.st_size > in_place_limit)
        return EFBIG;
    if (int error = read_all(fd, st.st_size, old))
        return error;
    return write_journal(target, st, *old, data, n, journal);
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
    if (fstat(fd, &st) != 0) {
        int error = last_error();
        close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return result_not_regular;
    }
    std::string old, journal;
    int error = prepare_rewrite(fd, target, data, n, &old, &journal);
    if (!error && (write_all(fd, data, n, 0) != 0 || hooked_failure() || ftruncate(fd, n) != 0))
        error = last_error();
    if (!error && (hooked_failure() || fsync(fd) != 0))
        error = last_error();
    // The journal goes once the file is whole again, new or old, and while
    // the lock is held; if the old bytes could not go back, it keeps them.
    if (!journal.empty() && (!error || write_back(fd, old)))
        unlink(journal.c_str());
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
// go ahead, else why not: a folder, a device, FIFO or socket, a name that
// cannot be looked at (a loop of links, a folder that may not be searched),
// or a file the user may not write to (replacing needs only a writable
// directory, but such a file stays as it is, as it would for a write in place).
int check_target(const std::string& target, struct stat* st, bool* exists)
{
    *exists = stat(target.c_str(), st) == 0;
    if (!*exists)
        return errno == ENOENT ? 0 : last_error();
    if (S_ISDIR(st->st_mode))
        return EISDIR;
    if (!S_ISREG(st->st_mode))
        return result_not_regular;
    return access(target.c_str(), W_OK) == 0 ? 0 : last_error();
}

// The file a save of name replaces, in *target, and what stands there
// (check_target); 0, or why a save may not go ahead.
int look_at_target(const std::string& name, std::string* target, struct stat* st, bool* exists)
{
    if (int error = target_of(name, target))
        return error;
    return check_target(*target, st, exists);
}

// The save of the file named target (a name as the system spells it), in
// whichever way it can be made; 0 or the error.
int replace_file(const std::string& name, const char* data, int n)
{
    std::string target;
    struct stat st;
    bool exists;
    if (int refused = look_at_target(name, &target, &st, &exists))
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

int disk_replace_named(const std::string& name, const char* data, int n)
{
#ifdef DWELLER_FILES_TEST_HOOK
    step_count = 0;
#endif
    int error = replace_file(name, data, n);
    return error;
}

int disk_replace_file(const char* path, const char* data, int n)
{
    return disk_replace_named(fs_name(path), data, n);
}

int disk_recover_named(const std::string& name)
{
    return recover_named(name, true, nullptr);
}

int disk_recover_file(const char* path)
{
    return recover_named(fs_name(path), true, nullptr);
}

int disk_recover_look(const char* path, std::string* old)
{
    return recover_named(fs_name(path), false, old);
}

namespace {

// Writes the n bytes to the device, FIFO or pipe open at fd, as they are.
int write_stream(int fd, const char* data, int n)
{
    for (int done = 0; done < n;) {
        ssize_t w = write(fd, data + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? last_error() : EIO;
        done += static_cast<int>(w);
    }
    return 0;
}

}  // namespace

int disk_write_output_named(const std::string& name, const char* data, int n)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return disk_replace_named(name, data, n);
    // No O_CREAT: what was there a moment ago is opened, or nothing.
    int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = last_error();
    else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        error = -1;  // swapped for a file meanwhile: replaced as one
    else if (isatty(fd))
        error = result_terminal;
    else
        error = write_stream(fd, data, n);
    if (close(fd) != 0 && !error)
        error = last_error();
    return error == -1 ? disk_replace_named(name, data, n) : error;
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

void file_remove(const char* path)
{
    unlink(path);
}

bool file_deleted(std::FILE* file)
{
    struct stat st;
    return fstat(fileno(file), &st) == 0 && st.st_nlink == 0;
}

int disk_replace_refusal_named(const std::string& name)
{
    std::string target;
    struct stat st;
    bool exists;
    if (int refused = look_at_target(name, &target, &st, &exists))
        return refused;
    return exists || access(directory_of(target).c_str(), W_OK | X_OK) == 0 ? 0 : last_error();
}

int disk_replace_refusal(const char* path)
{
    return disk_replace_refusal_named(fs_name(path));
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
#ifdef DWELLER_FILES_TEST_HOOK
    step_count = 0;
#endif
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
    auto* s = new disk_stream{-1, false, {}, {}, false, {}, 0, 0};
    *error = look_at_target(path, &s->target, &s->old, &s->exists);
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
            if (write_at(s->fd, data, static_cast<size_t>(piece), s->size, files_stream_chunk) != 0)
                return last_error();
            s->size += piece;
#ifdef SYNC_FILE_RANGE_WRITE
            if (s->size - s->flushing >= flush_every) {
                sync_file_range(s->fd, s->flushing, s->size - s->flushing, SYNC_FILE_RANGE_WRITE);
                s->flushing = s->size;
            }
#endif
        } else if (int error = write_stream(s->fd, data, piece)) {
            return error;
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
    delete s;
    return error;
}

void disk_stream_abandon(disk_stream* s)
{
    close(s->fd);
    if (!s->special && !s->file.unnamed)
        unlink(s->file.name.c_str());
    delete s;
}
