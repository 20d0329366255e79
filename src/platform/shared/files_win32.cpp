// The plain file calls on Windows (files.h), through the wide-character calls
// so that every character of a name survives. A file held (fs_held) is opened
// sharing only reading, and a new one sharing nothing, so that no other save
// opens it for writing, or removes it; locks are the system's byte-range
// locks over the whole file. Who may change a file or a folder is read from
// its owner and its access list.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <aclapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cp437.h"
#include "filename.h"
#include "files.h"
#include "platform.h"

const char sys_newline[] = "\r\n";
const int fs_error_no_name = ERROR_INVALID_NAME, fs_error_no_folder = ERROR_PATH_NOT_FOUND,
          fs_error_folder = ERROR_ACCESS_DENIED, fs_error_denied = ERROR_ACCESS_DENIED,
          fs_error_not_permitted = ERROR_ACCESS_DENIED, fs_error_exists = ERROR_FILE_EXISTS,
          fs_error_too_large = ERROR_FILE_TOO_LARGE, fs_error_io = ERROR_WRITE_FAULT,
          fs_error_link = ERROR_CANT_RESOLVE_FILENAME;

namespace {

HANDLE handle(tfs_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

int result(bool done)
{
    return done ? 0 : static_cast<int>(GetLastError());
}

OVERLAPPED at_offset(int64_t at)
{
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    return o;
}

// One of the process token's users: the user (TokenUser) or the owner it
// gives the files it makes (TokenOwner, the Administrators when elevated).
PSID token_sid(TOKEN_INFORMATION_CLASS which)
{
    HANDLE token;
    DWORD n = 0;
    static char bytes[2][SECURITY_MAX_SID_SIZE + 64];
    char* b = bytes[which == TokenUser ? 0 : 1];
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    bool got = GetTokenInformation(token, which, b, sizeof bytes[0], &n);
    CloseHandle(token);
    if (!got)
        return nullptr;
    return which == TokenUser ? reinterpret_cast<TOKEN_USER*>(b)->User.Sid : reinterpret_cast<TOKEN_OWNER*>(b)->Owner;
}

// Who sid is: the user (2), the system or the Administrators (1), anyone else (0).
int trust_of(PSID sid)
{
    static PSID user = token_sid(TokenUser), owner = token_sid(TokenOwner);
    if ((user && EqualSid(sid, user)) || (owner && EqualSid(sid, owner)))
        return 2;
    return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ? 1 : 0;
}

// Whose the open file h is and whether anyone else may change it, from its
// owner and its access list: ours, and shared when someone but the user and
// the system may write it, change its access, or make and remove names in it.
// Without an access list to read (FAT), everyone may.
void owners_of(HANDLE h, tfs_info* info)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    info->ours = false;
    info->shared = true;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return;
    const DWORD changes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                          FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    int whose = owner ? trust_of(owner) : 0;
    bool shared = whose == 0 || !dacl;
    for (DWORD i = 0; dacl && !shared && i < dacl->AceCount; i++) {
        ACCESS_ALLOWED_ACE* ace;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (ace->Header.AceFlags & INHERIT_ONLY_ACE))
            continue;
        shared = (ace->Mask & changes) && trust_of(&ace->SidStart) == 0;
    }
    info->ours = whose == 2;
    info->shared = shared;
    LocalFree(sd);
}

}  // namespace

int fs_look(const std::string& path, bool follow, tfs_info* info)
{
    // Only what it is is asked for: no device is read. Whose it is too, where
    // that may be read.
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_ACCESS_DENIED;
    for (DWORD access : {DWORD{FILE_READ_ATTRIBUTES | READ_CONTROL}, DWORD{FILE_READ_ATTRIBUTES}})
        if (h == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
            h = CreateFileW(fs_wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
            error = GetLastError();
        }
    *info = {};
    if (h == INVALID_HANDLE_VALUE)
        return path.empty() || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME
                   ? 0
                   : static_cast<int>(error);
    int got = fs_info(reinterpret_cast<tfs_file>(h), info);
    CloseHandle(h);
    return got;
}

int fs_target(const std::string& name, std::string* target)
{
    *target = name;
    return name.empty() ? ERROR_INVALID_NAME : 0;
}

int fs_open(const std::string& path, int how, tfs_file* file)
{
    DWORD access = (how & fs_reading ? GENERIC_READ : 0) | (how & fs_writing ? GENERIC_WRITE : 0);
    DWORD share = how & fs_new    ? 0
                  : how & fs_held ? FILE_SHARE_READ
                                  : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A look (which a directory takes too), or a write.
    DWORD flags = !(how & (fs_writing | fs_held)) ? FILE_FLAG_BACKUP_SEMANTICS
                  : how & fs_hidden             ? FILE_ATTRIBUTE_HIDDEN
                                                : FILE_ATTRIBUTE_NORMAL;
    flags |= how & fs_no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    HANDLE h = CreateFileW(fs_wide(path).c_str(), access, share, nullptr, how & fs_new ? CREATE_NEW : OPEN_EXISTING,
                           flags, nullptr);
    BY_HANDLE_FILE_INFORMATION i;
    // A link (a reparse point) is opened as itself, to be refused.
    if (h != INVALID_HANDLE_VALUE && (how & fs_no_link) && GetFileInformationByHandle(h, &i) &&
        (i.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    }
    *file = reinterpret_cast<tfs_file>(h);
    return result(h != INVALID_HANDLE_VALUE);
}

int fs_info(tfs_file file, tfs_info* info)
{
    DWORD mode;
    BY_HANDLE_FILE_INFORMATION i;
    FILE_BASIC_INFO basic;
    // A console, a pipe, a device.
    *info = {sys_file_special, 0, 0, 0, 0, 1, 0, 0, 0, true, false, false, GetConsoleMode(handle(file), &mode) != 0};
    if (GetFileType(handle(file)) != FILE_TYPE_DISK)
        return 0;
    if (!GetFileInformationByHandle(handle(file), &i) ||
        !GetFileInformationByHandleEx(handle(file), FileBasicInfo, &basic, sizeof basic))
        return result(false);
    *info = {i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? sys_file_directory : sys_file_regular,
             i.dwVolumeSerialNumber, static_cast<uint64_t>(i.nFileIndexHigh) << 32 | i.nFileIndexLow,
             static_cast<uint64_t>(i.nFileSizeHigh) << 32 | i.nFileSizeLow,
             static_cast<uint64_t>(basic.ChangeTime.QuadPart), i.nNumberOfLinks, i.dwFileAttributes, 0, 0, false, true,
             false, false};
    owners_of(handle(file), info);
    return 0;
}

int fs_read(tfs_file file, char* bytes, size_t n, int64_t at, size_t* got)
{
    OVERLAPPED o = at_offset(at);
    DWORD done = 0;
    bool read = ReadFile(handle(file), bytes, static_cast<DWORD>(std::min<size_t>(n, 1 << 30)), &done,
                         at < 0 ? nullptr : &o);
    *got = done;
    return read || GetLastError() == ERROR_HANDLE_EOF ? 0 : result(false);
}

int fs_write(tfs_file file, const char* data, size_t n, int64_t at)
{
    for (size_t done = 0; done < n;) {
        OVERLAPPED o = at_offset(at + static_cast<int64_t>(done));
        DWORD wrote = 0;
        if (!WriteFile(handle(file), data + done, static_cast<DWORD>(std::min<size_t>(n - done, 1 << 30)), &wrote,
                       at < 0 ? nullptr : &o))
            return result(false);
        if (wrote == 0)
            return ERROR_WRITE_FAULT;
        done += wrote;
    }
    return 0;
}

int fs_truncate(tfs_file file, uint64_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    return result(SetFilePointerEx(handle(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle(file)));
}

int fs_sync(tfs_file file, bool wait)
{
    return !wait || FlushFileBuffers(handle(file)) ? 0 : result(false);
}

int fs_close(tfs_file file)
{
    if (file == fs_none)
        return 0;
    // A lock left to the close may outlast it a while.
    OVERLAPPED o = {};
    UnlockFileEx(handle(file), 0, MAXDWORD, MAXDWORD, &o);
    return result(CloseHandle(handle(file)));
}

bool fs_lock(tfs_file file, int how, int ms)
{
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (how == fs_exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (int waited = 0;; waited += 5) {
        OVERLAPPED o = {};
        if (LockFileEx(handle(file), flags, 0, MAXDWORD, MAXDWORD, &o))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return true;  // a file system without locks
        if (waited >= ms)
            return false;
        Sleep(5);
    }
}

int fs_rename(const std::string& from, const std::string& to)
{
    // Within the folder: either the old file or the whole new one.
    const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    return result(MoveFileExW(fs_wide(from).c_str(), fs_wide(to).c_str(), how));
}

void fs_unlink(const std::string& path)
{
    DeleteFileW(fs_wide(path).c_str());
}

int fs_sync_folder(const std::string&)
{
    return 0;  // MOVEFILE_WRITE_THROUGH has done it
}

int fs_may_write(const std::string& path, const tfs_info* info)
{
    if (info)
        return info->mode & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED : 0;
    bool missing = GetFileAttributesW(fs_wide(path).c_str()) == INVALID_FILE_ATTRIBUTES;
    return missing && GetLastError() == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : 0;
}

std::string fs_state_folder(bool make)
{
    wchar_t base[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    std::wstring folder = std::wstring(base, n < MAX_PATH ? n : 0) + L"\\dweller";
    if (n == 0 || n >= MAX_PATH || (make && !CreateDirectoryW(folder.c_str(), nullptr) &&
                                    GetLastError() != ERROR_ALREADY_EXISTS))
        return "";
    return fs_narrow(folder);
}

int fs_make_new(const std::string& target, const tfs_info* old, tfs_new* f)
{
    // Of the old file's attributes, those that a new one in its place takes.
    const DWORD kept =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD attributes = old && (old->mode & kept) ? old->mode & kept : FILE_ATTRIBUTE_NORMAL;
    f->unnamed = false;
    for (int i = 0; i < 100; i++) {
        f->name = target + "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(i) + ".tmp";
        HANDLE h = CreateFileW(fs_wide(f->name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        f->file = reinterpret_cast<tfs_file>(h);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return result(h != INVALID_HANDLE_VALUE);
    }
    return ERROR_FILE_EXISTS;
}

int fs_name_new(tfs_new*, const std::string&, tfs_file* lock)
{
    *lock = fs_none;  // never without a name, and held without sharing until closed
    return 0;
}

// What saves of target killed before their rename left: target.PID.N.tmp,
// as fs_make_new names them.
void fs_temporaries(const std::string& target, std::vector<std::string>* paths)
{
    auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; };
    size_t slash = target.find_last_of("\\/") + 1;  // 0 without one
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(fs_wide(target + ".*.tmp").c_str(), &found);
    for (bool more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &found)) {
        std::string name = fs_narrow(found.cFileName), base = target.substr(slash) + ".";
        size_t dot = name.find('.', base.size());
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.compare(0, base.size(), base) == 0 &&
            dot != name.npos && dot + 5 < name.size() && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
            digits(name.substr(base.size(), dot - base.size())) && digits(name.substr(dot + 1, name.size() - dot - 5)))
            paths->push_back(target.substr(0, slash) + name);
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

int fs_set_mode(tfs_file, const tfs_info*)
{
    return 0;  // fs_make_new gave it the old file's attributes
}

int file_create_new(const char* path, std::FILE** file)
{
    std::wstring name = fs_wide(fs_command_name(path));
    HANDLE h = name.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    int error = name.empty() ? ERROR_INVALID_NAME : result(h != INVALID_HANDLE_VALUE);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return result_exists;
    int fd = error ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    *file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!*file && !error) {
        error = ERROR_OPEN_FAILED;
        if (fd < 0)
            CloseHandle(h);
        else
            _close(fd);
        DeleteFileW(name.c_str());
    }
    return error;
}

void file_remove(const char* path)
{
    DeleteFileW(fs_wide(fs_command_name(path)).c_str());
}

// The recorder's file is opened without FILE_SHARE_DELETE: it cannot lose its
// name while it is open.
bool file_deleted(std::FILE*)
{
    return false;
}
