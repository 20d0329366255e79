// Saving files safely, the same on every system, over the machine layer's
// plain file calls (files.h).
//
// A save replaces the file: the new contents go to a file of their own
// beside it, which takes its name only once it is whole and on disk, so a
// failure at any step leaves the old file as it was. Where the system can,
// that file has no name until then; a temporary name is left only by a save
// killed in the moment before the rename, and the next save of the file
// removes it. Where a rename cannot do it (the folder may not be written, or
// the file has other hard links that must see the new page), the file is
// rewritten in place, after a journal of its old and new bytes (journal.h)
// is on disk in a folder no one else may write in, so that whatever cuts the
// rewrite off, the next look at the file can tell, and the user have the old
// page or the new one back. A look changes nothing unless the user chose so,
// and trusts only a journal of the user's own made for the file as it is.
// Every save holds a lock on the file it writes (its new file, or the one it
// rewrites), and readers a shared one, each waited for a while only; the
// clean-up removes only what it can lock, and a journal is judged only while
// its file's lock is held.
#include <algorithm>
#include <string>
#include <vector>

#include "backend.h"
#include "disk.h"
#include "filename.h"
#include "files.h"
#include "files_test_hook.h"
#include "journal.h"
#include "platform.h"

#ifdef DWELLER_FILES_TEST_HOOK
int files_fail_at = 0;
int files_fail_errno = 0;
int files_lock_wait = 5000;
#endif

namespace {

// How long (ms) a save or a look waits for the lock of a file that another
// program holds: a save of a page takes a small part of it (result_busy's
// text says it).
#ifdef DWELLER_FILES_TEST_HOOK
int lock_wait() { return files_lock_wait; }
#else
constexpr int lock_wait() { return 5000; }
#endif

int steps;  // of the save going on, from 1

// Counts one step of a save: the error the test hook makes it fail with, or 0.
int step()
{
#ifdef DWELLER_FILES_TEST_HOOK
    if (++steps == files_fail_at)
        return files_fail_errno ? files_fail_errno : fs_error_io;
#endif
    return 0;
}

// Writes the n bytes at offset at, chunk bytes at a time, each a step.
int write_steps(tfs_file file, const char* data, size_t n, uint64_t at, size_t chunk)
{
    for (size_t done = 0; done < n; done += chunk) {
        if (int error = step())
            return error;
        if (int error = fs_write(file, data + done, std::min(n - done, chunk), static_cast<int64_t>(at + done)))
            return error;
    }
    return 0;
}

int read_all(tfs_file file, uint64_t size, std::string* bytes)
{
    bytes->resize(size);
    size_t done = 0;
    for (size_t got = 1; done < bytes->size() && got > 0; done += got)
        if (int error = fs_read(file, &(*bytes)[done], bytes->size() - done, static_cast<int64_t>(done), &got))
            return error;
    bytes->resize(done);
    return 0;
}

// Writes bytes over the whole open file, durably; false if that failed.
bool write_back(tfs_file file, const std::string& bytes)
{
    return fs_write(file, bytes.data(), bytes.size(), 0) == 0 && fs_truncate(file, bytes.size()) == 0 &&
           fs_sync(file) == 0;
}

// The folder part of path, up to its last slash ("" for none).
std::string folder_of(const std::string& path)
{
    return path.substr(0, path.find_last_of(fs_slashes) + 1);
}

// The file a save of name replaces (*target, through symbolic links) and
// what is there (*st). 0 when a save may go ahead, else why not: a folder, a
// device, FIFO or socket, a name that cannot be looked at (a loop of links),
// a file the user may not write to (which a rename would replace, but a save
// leaves as it is, as a write in place would).
int look_at_target(const std::string& name, std::string* target, tfs_info* st)
{
    if (int error = fs_target(name, target))
        return error;
    if (int error = fs_look(*target, true, st))
        return error;
    if (st->kind == sys_file_missing || st->kind == sys_file_directory)
        return st->kind == sys_file_missing ? 0 : fs_error_folder;
    return st->kind == sys_file_regular ? fs_may_write(*target, st) : result_not_regular;
}

// --- the journal of a rewrite in place ----------------------------------------------

// What is in the folder of path (st): "" is the working folder.
int look_at_folder(const std::string& path, tfs_info* st)
{
    std::string folder = folder_of(path);
    return fs_look(folder.empty() ? "." : folder, true, st);
}

// Where a journal of the file at target (st) lies: in the user's state folder
// (made with make; "" where there is none), or beside the file; named for the
// file's device and inode (volume and index), so that every name of the file
// finds the one in the state folder, and every name in its folder the one beside it.
std::string journal_path(const std::string& target, const tfs_info& st, bool beside, bool make = false)
{
    std::string folder = beside ? folder_of(target) : fs_state_folder(make);
    std::string name = std::to_string(st.device) + "-" + std::to_string(st.inode) + ".journal";
    if (beside)
        return folder + ".dweller-" + name;
    return folder.empty() ? "" : folder + fs_slash + name;
}

// Writes the journal of a rewrite of target (st) from old to the n bytes of
// data, durably (it and its name on disk), in a folder no one else may write
// in: the user's state folder, else beside the file; its path goes to *journal.
// 0, or why not, with nothing left behind: result_no_journal_place where no
// journal could be trusted (the file is another user's, or neither folder is
// the user's alone), result_journal_in_the_way where an earlier one that does
// not fit the file has its name, else the error of the last place tried.
int write_journal(const std::string& target, const tfs_info& st, const std::string& old, const char* data, size_t n,
                  std::string* journal)
{
    std::string head = journal_head(st.device, st.inode, st.changed, old, data, n);
    if (head.size() + old.size() + n > journal_limit)
        return fs_error_too_large;
    if (!st.ours)
        return result_no_journal_place;
    int error = result_no_journal_place;
    for (bool beside : {false, true}) {
        tfs_file file;
        tfs_info folder;
        *journal = journal_path(target, st, beside, true);
        int how = fs_writing | fs_new | fs_no_link | (beside ? fs_hidden : 0);
        if (journal->empty() || look_at_folder(*journal, &folder) != 0 || folder.shared)
            continue;
        if ((error = fs_open(*journal, how, &file)))
            continue;
        error = fs_write(file, head.data(), head.size(), 0);
        if (!error)
            error = fs_write(file, old.data(), old.size(), static_cast<int64_t>(head.size()));
        if (!error)
            error = fs_write(file, data, n, static_cast<int64_t>(head.size() + old.size()));
        if (!error)
            error = fs_sync(file);
        int closing = fs_close(file);
        if (!error)
            error = closing ? closing : fs_sync_folder(folder_of(*journal));
        if (!error)
            return 0;
        fs_unlink(*journal);
    }
    journal->clear();
    return error == fs_error_exists ? result_journal_in_the_way : error;
}

// Why the open file at path (jst) is not a journal of the user's own, for the
// file st, or null: it must be a regular file of one name, the user's and of
// a file of the user's, that no one else may write, in a folder where no one
// else may make or rename names (or only their own: a sticky one).
const char* not_ours(const std::string& path, tfs_file journal, const tfs_info& st, tfs_info* jst)
{
    tfs_info folder;
    if (fs_info(journal, jst) != 0 || jst->kind != sys_file_regular)
        return "it is not a regular file";
    if (!jst->ours || !st.ours)
        return !jst->ours ? "it is another user's" : "the file is another user's";
    if (jst->shared || jst->links != 1)
        return jst->shared ? "others may write to it" : "it has other names";
    if (look_at_folder(path, &folder) != 0 || (folder.shared && !folder.sticky))
        return "others may write in its folder";
    return nullptr;
}

// Reads the journal at path of the file st, if it is the user's own
// (not_ours) and no larger than any journal (else it is not read):
// journal_whole (into *j, and its own status into *jst) or journal_cut; -1,
// why in *why, for one that is not the user's own or not a journal at all.
int read_journal(const std::string& path, const tfs_info& st, tjournal* j, tfs_info* jst, const char** why)
{
    tfs_file file;
    std::string text;
    if (int error = fs_open(path, fs_reading | fs_no_link, &file)) {
        *why = error == fs_error_link ? "it is a symbolic link" : "it cannot be read";
        return -1;
    }
    *why = not_ours(path, file, st, jst);
    if (!*why && jst->size > journal_limit)
        *why = "it is larger than any journal";
    if (!*why && read_all(file, jst->size, &text) != 0)
        *why = "it cannot be read";
    fs_close(file);
    int kind = *why ? journal_foreign : journal_read(text, j);
    if (!*why && kind == journal_foreign)
        *why = "it is not a journal of this program's";
    return *why ? -1 : kind;
}

// What the journal at path says became of a save of the open file (st),
// whose lock is held: sys_recover_undone, _finished or _torn by its bytes
// now, or sys_recover_ignored (why in *why) where it is not the user's own
// (read_journal) or not made for this file as it was when it was written
// (another file, or the file before a last change that came before the
// journal), or the file has changed since. With choice old or new, that page
// of a torn one goes to *page (given), and with change it is written, and a
// journal done with removed.
int settle_journal(tfs_file file, bool writable, const tfs_info& st, const std::string& path, int choice, bool change,
                   std::string* page, const char** why)
{
    tjournal j;
    tfs_info jst;
    std::string now;
    int kind = read_journal(path, st, &j, &jst, why);
    if (kind < 0)
        return sys_recover_ignored;
    int found = sys_recover_undone;  // a journal cut short: its save never began the rewrite
    bool as_written = st.changed == j.changed && st.size == j.old_bytes.size();
    if (kind == journal_whole && (j.device != st.device || j.inode != st.inode))
        *why = "it was made for another file";
    else if (kind == journal_whole && !as_written && st.changed < jst.changed)
        *why = "it was made for the file as it was before its last change";
    else if (kind == journal_whole && (st.size > std::max(j.old_bytes.size(), j.new_bytes.size()) ||
                                       read_all(file, st.size, &now) != 0 ||
                                       (found = journal_verdict(j, now)) == sys_recover_none))
        *why = "the file has changed since";
    if (*why)
        return sys_recover_ignored;
    if (found == sys_recover_torn && choice != sys_recover_look) {
        const std::string& chosen = choice == sys_recover_old ? j.old_bytes : j.new_bytes;
        if (page)
            *page = chosen;
        found = choice == sys_recover_old ? sys_recover_restored : sys_recover_completed;
        if (change && (!writable || !write_back(file, chosen)))
            return sys_recover_failed;
    }
    if (change && found != sys_recover_torn)
        fs_unlink(path);
    return found;
}

// The recovery of the file that name stands for (sys_recover_file), which
// is opened only if it has a journal: the most serious of what its journals
// say (settle_journal); with change off (disk_recover_look), or choice
// sys_recover_look, nothing is written or removed. The journals ignored go
// to *ignored (given), and stay as they are.
int recover(const std::string& name, int choice, bool change, std::string* page, std::vector<disk_ignored>* ignored)
{
    std::string target;
    tfs_info st, seen;
    tfs_file file;
    if (fs_target(name, &target) != 0 || fs_look(target, true, &st) != 0 || st.kind != sys_file_regular)
        return sys_recover_none;
    std::string paths[] = {journal_path(target, st, true), journal_path(target, st, false)};
    bool any = false;
    for (std::string& path : paths)
        if (path.empty() || (fs_look(path, false, &seen) == 0 && seen.kind == sys_file_missing))
            path.clear();
        else
            any = true;
    change = change && choice != sys_recover_look;
    bool writable = any && change && fs_open(target, fs_reading | fs_writing | fs_held, &file) == 0;
    if (!any || (!writable && fs_open(target, fs_reading | fs_held, &file) != 0))
        return sys_recover_none;
    // A save going on holds the lock: its journal is judged once it is done.
    bool held = fs_lock(file, change ? fs_exclusive : fs_shared, lock_wait()) && fs_info(file, &st) == 0 &&
                st.kind == sys_file_regular;
    int found = held || !change ? sys_recover_none : sys_recover_failed;
    for (const std::string& path : paths) {
        const char* why = nullptr;
        int said = held && !path.empty() ? settle_journal(file, writable, st, path, choice, change, page, &why)
                                         : sys_recover_none;
        if (said == sys_recover_ignored && ignored)
            ignored->push_back({path, why});
        found = std::max(found, said);
    }
    fs_close(file);
    return found;
}

// Removes the journals of earlier saves of the file target (st), whose lock
// is held, that a look would settle (the user's own, made for the file as it
// is), before a save writes its own: its page takes the place of theirs. Any
// other stays as it is.
void forget_journals(tfs_file file, const std::string& target, const tfs_info& st)
{
    for (const std::string& path : {journal_path(target, st, true), journal_path(target, st, false)}) {
        tfs_info seen;
        const char* why = nullptr;
        if (!path.empty() && fs_look(path, false, &seen) == 0 && seen.kind != sys_file_missing &&
            settle_journal(file, true, st, path, sys_recover_look, false, nullptr, &why) != sys_recover_ignored)
            fs_unlink(path);
    }
}

// --- the rewrite in place ----------------------------------------------------------

// Rewrites the existing file target with the n bytes of data, holding its
// lock (result_busy where another held it all the while it was waited for),
// once the user's own journals of earlier saves of it are gone and this
// save's is on disk; 0, or the error with the old bytes back in place. Steps:
// opening, each write, cutting to length, syncing, closing.
int replace_in_place(const std::string& target, const char* data, size_t n)
{
    tfs_file file;
    tfs_info st;
    std::string old, journal;
    if (int error = step())
        return error;
    if (int error = fs_open(target, fs_reading | fs_writing | fs_held, &file))
        return error;
    int error = fs_info(file, &st);
    if (error || st.kind != sys_file_regular) {
        fs_close(file);
        return error ? error : result_not_regular;
    }
    error = fs_lock(file, fs_exclusive, lock_wait()) ? fs_info(file, &st) : result_busy;
    if (!error)
        forget_journals(file, target, st);
    if (!error && st.size > journal_limit)
        error = fs_error_too_large;
    if (!error)
        error = read_all(file, st.size, &old);
    if (!error)
        error = write_journal(target, st, old, data, n, &journal);
    if (!error)
        error = write_steps(file, data, n, 0, files_chunk);
    if (!error && !(error = step()))
        error = fs_truncate(file, n);
    if (!error && !(error = step()))
        error = fs_sync(file);
    // The journal goes once the file is whole again, new or old, and while
    // the lock is held; if the old bytes could not go back, it keeps them.
    if (!journal.empty() && (!error || write_back(file, old)))
        fs_unlink(journal);
    int close_error = step();
    if (int closing = fs_close(file))
        close_error = closing;
    if (!error && close_error && fs_open(target, fs_writing, &file) == 0) {
        // The rewrite may not have reached the disk: put the old bytes back.
        write_back(file, old);
        fs_close(file);
    }
    return error ? error : close_error;
}

// --- the replace -------------------------------------------------------------------

// Makes the new file of a save of target (old: what is there, or null) once
// it has removed what saves of target killed between naming their new file
// and the rename left: files of ours of that name's form with one name, whose
// lock no live save holds, and that the name still names. The step of
// creating it.
int create_new_file(const std::string& target, const tfs_info* old, tfs_new* f)
{
    std::vector<std::string> paths;
    if (int error = step())
        return error;
    fs_temporaries(target, &paths);
    for (const std::string& path : paths) {
        tfs_info st, held, named;
        tfs_file file;
        if (fs_look(path, false, &st) != 0 || st.kind != sys_file_regular || st.links != 1 || !st.ours ||
            (fs_open(path, fs_reading | fs_no_link, &file) != 0 && fs_open(path, fs_writing | fs_no_link, &file) != 0))
            continue;
        if (fs_lock(file, fs_exclusive, 0) && fs_info(file, &held) == 0 && held.device == st.device && held.inode == st.inode &&
            fs_look(path, false, &named) == 0 && named.device == st.device && named.inode == st.inode &&
            named.links == 1)
            fs_unlink(path);
        fs_close(file);
    }
    return fs_make_new(target, old, f);
}

// Puts the new file f in place of target (old) once its bytes are written
// (error: 0, or why they could not be): its mode, a sync, and the rename,
// made durable; 0 or the error, with the new file gone. An unnamed file
// takes its name the moment before the rename, and a second descriptor keeps
// its lock until it has its last name. Steps: the mode, the sync, closing
// and the rename.
int finish_new_file(const std::string& target, const tfs_info* old, tfs_new* f, int error)
{
    tfs_file lock = fs_none;
    if (!error && !(error = step()))
        error = fs_set_mode(f->file, old);
    if (!error && !(error = step()))
        error = fs_sync(f->file);
    if (!error)
        error = fs_name_new(f, target, &lock);
    int close_error = step();  // closed all the same
    if (int closing = fs_close(f->file))
        close_error = closing;
    if (!error)
        error = close_error;
    if (!error && !(error = step()))
        error = fs_rename(f->name, target);
    if (error && !f->unnamed)
        fs_unlink(f->name);  // also a new target whose save failed
    fs_close(lock);
    if (!error)
        fs_sync_folder(folder_of(target));  // the file is in place: a failure here is not the save's
    return error;
}

// The save of the file that name (as the system spells it) stands for, in
// whichever way it can be made; 0 or the error. Only a page file is
// rewritten in place, with its journal: anything else gets a new file (other
// names keep the old one), and where the folder may not be written it is not
// saved. Steps: creating the new file, each write, then those of
// finish_new_file; or those of replace_in_place.
int replace(const std::string& name, const char* data, int n, bool page)
{
    std::string target;
    tfs_info st;
    tfs_new f;
    size_t size = n < 0 ? 0 : static_cast<size_t>(n);
    steps = 0;
    if (int refused = look_at_target(name, &target, &st))
        return refused;
    const tfs_info* old = st.kind == sys_file_missing ? nullptr : &st;
    if (old && page && st.links > 1)
        return replace_in_place(target, data, size);  // other names must see the new page too
    int error = create_new_file(target, old, &f);
    if (old && page && (error == fs_error_denied || error == fs_error_not_permitted))
        return replace_in_place(target, data, size);  // a folder we may not write
    if (!error)
        error = finish_new_file(target, old, &f, write_steps(f.file, data, size, 0, files_chunk));
    return error;
}

int refusal(const std::string& name)
{
    std::string target;
    tfs_info st;
    if (int refused = look_at_target(name, &target, &st))
        return refused;
    return st.kind == sys_file_missing ? fs_may_write(target, nullptr) : 0;
}

// Opens the device, FIFO or socket that path stands for, to write to it as it
// is (*file, and what it is in *st), if it is one and still one once open: a
// file put in its place meanwhile is not written over but replaced like any
// other. *file is fs_none for anything else; 0 or the error of the open.
int open_special(const std::string& path, tfs_file* file, tfs_info* st)
{
    *file = fs_none;
    if (fs_look(path, true, st) != 0 || st->kind != sys_file_special)
        return 0;
    // Not made if missing: what was there a moment ago is opened, or nothing.
    if (int error = fs_open(path, fs_writing | fs_waiting, file))
        return error;
    if (fs_info(*file, st) == 0 && st->kind == sys_file_special)
        return 0;
    fs_close(*file);
    *file = fs_none;
    return 0;
}

}  // namespace

int disk_replace_file(const char* path, const char* data, int n)
{
    return replace(fs_name(path), data, n, true);
}

int disk_replace_named(const std::string& name, const char* data, int n, bool page)
{
    return replace(fs_command_name(name), data, n, page);
}

int disk_replace_refusal(const char* path)
{
    return refusal(fs_name(path));
}

int disk_replace_refusal_named(const std::string& name)
{
    return refusal(fs_command_name(name));
}

int disk_recover_file(const char* path, int choice)
{
    return recover(fs_name(path), choice, true, nullptr, nullptr);
}

int disk_recover_named(const std::string& name, int choice, std::vector<disk_ignored>* ignored)
{
    return recover(fs_command_name(name), choice, true, nullptr, ignored);
}

int disk_recover_look(const char* path, int choice, std::string* page)
{
    return recover(fs_name(path), choice, false, page, nullptr);
}

int disk_write_output_named(const std::string& name, const char* data, int n, bool page)
{
    tfs_info st;
    tfs_file file;
    if (int error = open_special(fs_command_name(name), &file, &st))
        return error;
    if (file == fs_none)
        return disk_replace_named(name, data, n, page);
    int error = st.terminal ? result_terminal : fs_write(file, data, n < 0 ? 0 : static_cast<size_t>(n), -1);
    int closing = fs_close(file);
    return error ? error : closing;
}

// --- the replace, streamed ---------------------------------------------------------

struct disk_stream {
    tfs_new made;  // the new file, or a device, FIFO or socket written as it is (special)
    bool special;
    std::string target;
    tfs_info old;  // what the new file replaces
    uint64_t size;
    uint64_t flushing;  // bytes before this are on their way to the disk
};

// A stream's bytes start on their way to the disk once there are this many
// more, so that the sync at the end has little left to wait for.
constexpr uint64_t flush_every = 1 << 20;

int disk_stream_open(const char* path, disk_stream** stream)
{
    std::string name = fs_command_name(path);
    auto* s = new disk_stream{{fs_none, false, ""}, false, "", {}, 0, 0};
    steps = 0;
    int error = name.empty() ? fs_error_no_name : open_special(name, &s->made.file, &s->old);
    if (!error && !(s->special = s->made.file != fs_none)) {
        error = look_at_target(name, &s->target, &s->old);
        if (!error)
            error = create_new_file(s->target, s->old.kind == sys_file_missing ? nullptr : &s->old, &s->made);
    }
    if (error) {
        delete s;
        s = nullptr;
    }
    *stream = s;
    return error;
}

int disk_stream_write(disk_stream* s, const char* data, size_t n)
{
    if (s->special)
        return fs_write(s->made.file, data, n, -1);
    if (int error = write_steps(s->made.file, data, n, s->size, files_stream_chunk))
        return error;
    s->size += n;
    if (s->size - s->flushing >= flush_every) {
        fs_sync(s->made.file, false);
        s->flushing = s->size;
    }
    return 0;
}

int disk_stream_finish(disk_stream* s)
{
    bool special = s->special;
    int error = special ? fs_close(s->made.file)
                        : finish_new_file(s->target, s->old.kind == sys_file_missing ? nullptr : &s->old, &s->made, 0);
    delete s;
    return error;
}

void disk_stream_abandon(disk_stream* s)
{
    fs_close(s->made.file);
    if (!s->special && !s->made.unnamed)
        fs_unlink(s->made.name);
    delete s;
}

// --- reading -----------------------------------------------------------------------

namespace {

// Opens the file name for reading into *file: a regular file under its shared
// lock, so that no save rewrites it in place meanwhile (result_busy where one
// held it all the time it was waited for), and with any a device, FIFO or
// pipe as it is, waited on; else result_not_regular. A result.
int open_reading(const std::string& name, bool any, int* file)
{
    tfs_file f;
    tfs_info st;
    if (int error = fs_open(name, fs_reading | (any ? fs_waiting : 0), &f))
        return error;
    int error = fs_info(f, &st);
    if (!error && st.kind == sys_file_directory)
        error = fs_error_folder;
    else if (!error && st.kind != sys_file_regular && !any)
        error = result_not_regular;
    else if (!error && st.kind == sys_file_regular && !fs_lock(f, fs_shared, lock_wait()))
        error = result_busy;
    if (error)
        fs_close(f);
    else
        *file = static_cast<int>(f);
    return error;
}

}  // namespace

int disk_file_kind(const char* path)
{
    tfs_info st;
    tfs_file file;
    if (int error = fs_look(fs_name(path), true, &st))
        return error == fs_error_no_folder ? sys_file_missing : sys_file_unreadable;
    bool opens = st.kind == sys_file_regular && fs_open(fs_name(path), fs_reading, &file) == 0;
    if (opens)
        fs_close(file);
    return st.kind != sys_file_regular ? st.kind : opens ? sys_file_regular : sys_file_unreadable;
}

int disk_open_file(const char* path)
{
    int file;
    return open_reading(fs_name(path), false, &file) == 0 ? file : -1;
}

int disk_open_named(const std::string& name, int* file)
{
    return open_reading(fs_command_name(name), true, file);
}

int disk_read_file(int file, char* bytes, int cap)
{
    size_t got;
    return fs_read(file, bytes, static_cast<size_t>(cap), -1, &got) ? -1 : static_cast<int>(got);
}

void disk_close_file(int file)
{
    fs_close(file);
}
