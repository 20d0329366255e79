// Files on Windows, through the wide-character calls so that every character
// of a name survives: page files read as bytes, written with CR LF line
// breaks, and replaced only once the new contents are safely on disk next to
// them, or rewritten in place where a rename cannot do it, after a journal
// of the rewrite (journal.h) is.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "disk.h"
#include "filename.h"
#include "journal.h"
#include "platform.h"

const char sys_newline[] = "\r\n";

std::wstring fs_name(const char* name)
{
    std::wstring w;
    if (name[0] == data_folder_mark) {
        w = data_folder() + L"\\";
        name++;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        w += *p < 0x80 ? static_cast<wchar_t>(*p) : static_cast<wchar_t>(cp437_unicode[*p]);
    return w;
}

// --- reading ----------------------------------------------------------------------

// What a handle opened without sharing trouble is: a file on a disk, a
// directory, or something else (a console, a pipe, a device).
static int handle_kind(HANDLE h)
{
    if (GetFileType(h) != FILE_TYPE_DISK)
        return sys_file_special;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return sys_file_directory;
    return sys_file_regular;
}

static HANDLE open_for_reading(const std::wstring& name, DWORD access)
{
    // Backup semantics let a directory open too, so that it can be told apart.
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

static int kind_of(const std::wstring& name)
{
    if (name.empty())
        return sys_file_missing;
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return sys_file_missing;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return sys_file_directory;
    }
    // Only the kind is asked for here: no device is read.
    HANDLE h = open_for_reading(name, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return sys_file_unreadable;
    int kind = handle_kind(h);
    CloseHandle(h);
    if (kind != sys_file_regular)
        return kind;
    h = open_for_reading(name, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE)
        return sys_file_unreadable;
    CloseHandle(h);
    return sys_file_regular;
}

int disk_file_kind(const char* path)
{
    return kind_of(fs_name(path));
}

// The files open for reading; a handle is an index here.
static HANDLE open_files[4];

int disk_open_file(const char* path)
{
    int slot = 0;
    while (slot < 4 && open_files[slot])
        slot++;
    if (slot == 4)
        return -1;
    HANDLE h = open_for_reading(fs_name(path), GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    if (handle_kind(h) != sys_file_regular) {
        CloseHandle(h);
        return -1;
    }
    open_files[slot] = h;
    return slot;
}

int disk_read_file(int file, char* bytes, int cap)
{
    DWORD got = 0;
    if (!ReadFile(open_files[file], bytes, static_cast<DWORD>(cap), &got, nullptr))
        return -1;
    return static_cast<int>(got);
}

void disk_close_file(int file)
{
    CloseHandle(open_files[file]);
    open_files[file] = nullptr;
}

// --- replacing --------------------------------------------------------------------

// Creates a file of our own in the target's folder, with the attributes the
// old file had; its name goes to *temp.
static HANDLE create_temp(const std::wstring& target, DWORD attributes, std::wstring* temp)
{
    std::wstring stem = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".";
    for (int i = 0; i < 100; i++) {
        *temp = stem + std::to_wstring(i) + L".tmp";
        HANDLE h = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

// Writes all n bytes at the file's position; 0 or the error.
static DWORD write_all(HANDLE h, const char* data, int n)
{
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(h, data, static_cast<DWORD>(n), &done, nullptr))
            return GetLastError();
        if (done == 0)
            return ERROR_WRITE_FAULT;
        data += done;
        n -= static_cast<int>(done);
    }
    return 0;
}

// Writes all n bytes and flushes them to the disk; 0 or the error.
static DWORD write_durably(HANDLE h, const char* data, int n)
{
    if (DWORD error = write_all(h, data, n))
        return error;
    return FlushFileBuffers(h) ? 0 : GetLastError();
}


// Writes data over the start of the open file and cuts it there; 0 or the
// error.
static DWORD write_at_start(HANDLE h, const char* data, int n)
{
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return GetLastError();
    if (DWORD error = write_all(h, data, n))
        return error;
    if (!SetEndOfFile(h))
        return GetLastError();
    return FlushFileBuffers(h) ? 0 : GetLastError();
}

// Reads the whole open file, of at most limit bytes, from its start into
// *bytes; 0 or the error.
static DWORD read_whole(HANDLE h, DWORD limit, std::string* bytes)
{
    LARGE_INTEGER size, zero = {};
    if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return GetLastError();
    if (size.QuadPart > limit)
        return ERROR_FILE_TOO_LARGE;
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes->empty() && (!ReadFile(h, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) ||
                            got != bytes->size()))
        return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
    return 0;
}

// --- the journal of a save in place ----------------------------------------------
//
// As on other systems (journal.h): in the user's own folder
// (%LOCALAPPDATA%\dweller), named for the file's volume and index, so that
// every name of the file finds it; where there is none, beside the file as
// .NAME.journal, hidden. With neither, the save in place is refused.

// Which file an open handle is: its volume and index.
static bool file_id(HANDLE h, uint64_t* volume, uint64_t* index)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return false;
    *volume = info.dwVolumeSerialNumber;
    *index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

static std::wstring journal_beside(const std::wstring& target)
{
    size_t slash = target.find_last_of(L"\\/");
    std::wstring dir = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    return dir + L"." + target.substr(dir.size()) + L".journal";
}

// The user's folder for journals (made when make is set); L"" when there is none.
static std::wstring state_folder(bool make)
{
    wchar_t base[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"";
    std::wstring folder = std::wstring(base, n) + L"\\dweller";
    if (make && !CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return L"";
    return folder;
}

static std::wstring journal_in_state(uint64_t volume, uint64_t index, bool make)
{
    std::wstring folder = state_folder(make);
    if (folder.empty())
        return L"";
    return folder + L"\\" + std::to_wstring(volume) + L"-" + std::to_wstring(index) + L".journal";
}

// Writes the journal of the rewrite of the file (volume, index) from old to
// data at path, flushed to the disk; 0, or the error with nothing left.
static DWORD write_journal_at(const std::wstring& path, uint64_t volume, uint64_t index, const std::string& old,
                              const char* data, int n, DWORD attributes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    std::string head = journal_head(volume, index, old, data, static_cast<size_t>(n));
    DWORD error = write_all(h, head.data(), static_cast<int>(head.size()));
    if (!error)
        error = write_all(h, old.data(), static_cast<int>(old.size()));
    if (!error)
        error = write_durably(h, data, n);
    CloseHandle(h);
    if (error)
        DeleteFileW(path.c_str());
    return error;
}

// Writes the journal of a rewrite of target: in the user's folder, else
// beside it; its path goes to *journal. 0, or the error of the place beside it.
static DWORD write_journal(const std::wstring& target, uint64_t volume, uint64_t index, const std::string& old,
                           const char* data, int n, std::wstring* journal)
{
    std::wstring state = journal_in_state(volume, index, true);
    if (!state.empty() && write_journal_at(state, volume, index, old, data, n, FILE_ATTRIBUTE_NORMAL) == 0) {
        *journal = state;
        return 0;
    }
    std::wstring beside = journal_beside(target);
    if (DWORD error = write_journal_at(beside, volume, index, old, data, n, FILE_ATTRIBUTE_HIDDEN))
        return error;
    *journal = beside;
    return 0;
}

// What the journal at path says became of a save of the open file h (volume,
// index): sys_recover_*. With change, a torn file gets its old bytes back
// and a journal that is done with is removed; *old gets a torn one's old bytes.
static int settle_journal(HANDLE h, bool writable, uint64_t volume, uint64_t index, const std::wstring& path,
                          bool change, std::string* old)
{
    HANDLE j = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (j == INVALID_HANDLE_VALUE)
        return sys_recover_none;
    std::string text;
    DWORD error = handle_kind(j) == sys_file_regular ? read_whole(j, journal_limit, &text) : ERROR_ACCESS_DENIED;
    CloseHandle(j);
    tjournal journal;
    int kind = error ? journal_foreign : journal_read(text, &journal);
    if (kind == journal_foreign)
        return sys_recover_none;
    int found = sys_recover_undone;  // a journal cut short: its save never began the rewrite
    if (kind == journal_whole) {
        std::string now;
        found = sys_recover_none;  // unless it is this file
        if (journal.device == volume && journal.inode == index) {
            if (read_whole(h, journal_limit, &now) != 0)
                return sys_recover_none;
            found = journal_verdict(journal, now);
        }
        if (found == sys_recover_restored) {
            if (old)
                *old = journal.old_bytes;
            if (change && (!writable || write_at_start(h, journal.old_bytes.data(),
                                                       static_cast<int>(journal.old_bytes.size())) != 0))
                return sys_recover_failed;
        }
    }
    if (change)
        DeleteFileW(path.c_str());
    return found;
}

// Settles both places of the open file h's journals; the most serious finding.
static int settle_journals(HANDLE h, bool writable, const std::wstring& target, bool change, std::string* old)
{
    uint64_t volume, index;
    if (!file_id(h, &volume, &index))
        return sys_recover_none;
    int found = sys_recover_none;
    for (const std::wstring& path : {journal_in_state(volume, index, false), journal_beside(target)})
        if (!path.empty()) {
            int f = settle_journal(h, writable, volume, index, path, change, old);
            found = f > found ? f : found;
        }
    return found;
}

// The recovery of the file target (sys_recover_file); with change off
// (disk_recover_look) nothing is written or removed. A save of the file
// going on holds it open without sharing: its journal is left to it.
static int recover(const std::wstring& target, bool change, std::string* old)
{
    if (target.empty() || kind_of(target) != sys_file_regular)
        return sys_recover_none;
    HANDLE h = change ? CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : INVALID_HANDLE_VALUE;
    bool writable = h != INVALID_HANDLE_VALUE;
    if (!writable)
        h = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return sys_recover_none;
    int found = settle_journals(h, writable, target, change, old);
    CloseHandle(h);
    return found;
}

// --- the replace in place ---------------------------------------------------------

// Rewrites the existing file in place, after its journal; its old bytes are
// written back if any step fails. 0 or the error.
static DWORD replace_in_place(const std::wstring& target, const char* data, int n)
{
    HANDLE h = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    settle_journals(h, true, target, true, nullptr);
    std::string old;
    std::wstring journal;
    uint64_t volume = 0, index = 0;
    DWORD error = read_whole(h, in_place_limit, &old);
    if (!error && !file_id(h, &volume, &index))
        error = GetLastError();
    if (!error)
        error = write_journal(target, volume, index, old, data, n, &journal);
    if (!error) {
        error = write_at_start(h, data, n);
        if (!error || write_at_start(h, old.data(), static_cast<int>(old.size())) == 0)
            DeleteFileW(journal.c_str());
    }
    CloseHandle(h);
    return error;
}

// Does the open file have other names (hard links) that must see the save?
static bool has_other_links(const std::wstring& target)
{
    HANDLE h = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool linked = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    CloseHandle(h);
    return linked;
}

// Is name what a save of base left when it was killed before its rename:
// base.PID.N.tmp, as create_temp names it?
static bool is_leftover(const std::wstring& name, const std::wstring& base)
{
    if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != L'.')
        return false;
    std::wstring rest = name.substr(base.size() + 1);
    size_t dot = rest.find(L'.');
    if (dot == 0 || dot == std::wstring::npos || rest.compare(dot, std::wstring::npos, L".tmp") == 0)
        return false;
    std::wstring pid = rest.substr(0, dot);
    std::wstring tail = rest.substr(dot + 1);
    if (tail.size() <= 4 || tail.compare(tail.size() - 4, 4, L".tmp") != 0)
        return false;
    std::wstring number = tail.substr(0, tail.size() - 4);
    auto digits = [](const std::wstring& w) {
        return !w.empty() && w.find_first_not_of(L"0123456789") == std::wstring::npos;
    };
    return digits(pid) && digits(number);
}

// Removes what earlier saves of target, killed before their rename, left.
static void remove_leftovers(const std::wstring& target)
{
    size_t slash = target.find_last_of(L"\\/");
    std::wstring dir = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    std::wstring base = target.substr(dir.size());
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((target + L".*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && is_leftover(found.cFileName, base))
            DeleteFileW((dir + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// The attributes a new file in place of target takes (*attributes), from
// the target's own (*old, INVALID_FILE_ATTRIBUTES where there is none): 0, or
// the error of a target that opening for writing would refuse, which stays
// untouched.
static DWORD new_attributes(const std::wstring& target, DWORD* old, DWORD* attributes)
{
    *old = GetFileAttributesW(target.c_str());
    *attributes = FILE_ATTRIBUTE_NORMAL;
    if (*old == INVALID_FILE_ATTRIBUTES)
        return 0;
    if (*old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    const DWORD kept =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (*old & kept)
        *attributes = *old & kept;
    return 0;
}

static int replace_file(const std::wstring& target, const char* data, int n)
{
    if (target.empty())
        return ERROR_INVALID_NAME;
    if (kind_of(target) == sys_file_special)
        return result_not_regular;
    DWORD old, attributes;
    if (DWORD error = new_attributes(target, &old, &attributes))
        return static_cast<int>(error);
    if (old != INVALID_FILE_ATTRIBUTES && has_other_links(target))
        return static_cast<int>(replace_in_place(target, data, n));
    remove_leftovers(target);
    std::wstring temp;
    HANDLE h = create_temp(target, attributes, &temp);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder we may not write to, holding a file we may.
        DWORD error = GetLastError();
        if (old != INVALID_FILE_ATTRIBUTES && error == ERROR_ACCESS_DENIED)
            return static_cast<int>(replace_in_place(target, data, n));
        return static_cast<int>(error);
    }
    DWORD error = write_durably(h, data, n);
    CloseHandle(h);
    // A rename within the folder: either the old file or the whole new one.
    const DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (error == 0 && !MoveFileExW(temp.c_str(), target.c_str(), move))
        error = GetLastError();
    if (error != 0)
        DeleteFileW(temp.c_str());
    return static_cast<int>(error);
}

// A path given in the narrow code page, as the command line and the C
// runtime's narrow file functions have it (not glyph bytes).
static std::wstring wide_path(const char* path)
{
    UINT page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    int n = MultiByteToWideChar(page, 0, path, -1, nullptr, 0);
    if (n <= 1)
        return L"";
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, path, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

int disk_replace_file(const char* path, const char* data, int n)
{
    return replace_file(fs_name(path), data, n);
}

int disk_replace_named(const std::string& name, const char* data, int n)
{
    return replace_file(wide_path(name.c_str()), data, n);
}

int disk_recover_file(const char* path)
{
    return recover(fs_name(path), true, nullptr);
}

int disk_recover_named(const std::string& name)
{
    return recover(wide_path(name.c_str()), true, nullptr);
}

int disk_recover_look(const char* path, std::string* old)
{
    return recover(fs_name(path), false, old);
}


std::FILE* file_create_new(const char* path, bool* exists, int* error)
{
    *exists = false;
    std::wstring name = wide_path(path);
    if (name.empty()) {
        *error = ERROR_INVALID_NAME;
        return nullptr;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        *exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        *error = static_cast<int>(e);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!file) {
        *error = ERROR_OPEN_FAILED;
        if (fd < 0)
            CloseHandle(h);
        else
            _close(fd);
        DeleteFileW(name.c_str());
    }
    return file;
}

void file_remove(const char* path)
{
    DeleteFileW(wide_path(path).c_str());
}

// The recorder's file is opened without FILE_SHARE_DELETE: it cannot lose its
// name while it is open.
bool file_deleted(std::FILE*)
{
    return false;
}

static int replace_refusal(const std::wstring& target)
{
    if (target.empty())
        return ERROR_INVALID_NAME;
    if (kind_of(target) == sys_file_special)
        return result_not_regular;
    DWORD old = GetFileAttributesW(target.c_str());
    if (old == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : 0;
    return old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY) ? ERROR_ACCESS_DENIED : 0;
}

int disk_replace_refusal(const char* path)
{
    return replace_refusal(fs_name(path));
}

int disk_replace_refusal_named(const std::string& name)
{
    return replace_refusal(wide_path(name.c_str()));
}

// --- replacing, streamed ----------------------------------------------------------

struct disk_stream {
    HANDLE h;
    bool special;         // a console, a pipe or a device, written as it is
    std::wstring temp;    // otherwise the new file beside the target
    std::wstring target;
};

disk_stream* disk_stream_open(const char* path, int* error)
{
    std::wstring target = wide_path(path);
    if (target.empty()) {
        *error = ERROR_INVALID_NAME;
        return nullptr;
    }
    HANDLE probe = open_for_reading(target, FILE_READ_ATTRIBUTES);
    if (probe != INVALID_HANDLE_VALUE) {
        int kind = handle_kind(probe);
        CloseHandle(probe);
        if (kind == sys_file_special) {
            HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                *error = static_cast<int>(GetLastError());
                return nullptr;
            }
            return new disk_stream{h, true, {}, {}};
        }
    }
    DWORD old, attributes;
    if (DWORD refused = new_attributes(target, &old, &attributes)) {
        *error = static_cast<int>(refused);
        return nullptr;
    }
    remove_leftovers(target);
    std::wstring temp;
    HANDLE h = create_temp(target, attributes, &temp);
    if (h == INVALID_HANDLE_VALUE) {
        *error = static_cast<int>(GetLastError());
        return nullptr;
    }
    return new disk_stream{h, false, temp, target};
}

int disk_stream_write(disk_stream* s, const char* data, size_t n)
{
    while (n > 0) {
        int piece = n < (1u << 30) ? static_cast<int>(n) : 1 << 30;
        if (DWORD error = write_all(s->h, data, piece))
            return static_cast<int>(error);
        data += piece;
        n -= static_cast<size_t>(piece);
    }
    return 0;
}

int disk_stream_finish(disk_stream* s)
{
    DWORD error = s->special || FlushFileBuffers(s->h) ? 0 : GetLastError();
    if (!CloseHandle(s->h) && !error)
        error = GetLastError();
    // A rename within the folder: either the old file or the whole new one.
    const DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!s->special && !error && !MoveFileExW(s->temp.c_str(), s->target.c_str(), move))
        error = GetLastError();
    if (!s->special && error)
        DeleteFileW(s->temp.c_str());
    delete s;
    return static_cast<int>(error);
}

void disk_stream_abandon(disk_stream* s)
{
    CloseHandle(s->h);
    if (!s->special)
        DeleteFileW(s->temp.c_str());
    delete s;
}
