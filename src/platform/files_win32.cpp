// Page files on Windows: text-mode line breaks, and a file replaced only once
// its new contents are safely on disk next to it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "platform.h"

const char sys_newline[] = "\r\n";

// The path as the C runtime's narrow file functions read it, so that a page
// saved here is the one the page reader opens.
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

// Writes all n bytes and flushes them to the disk; 0 or the error.
static DWORD write_durably(HANDLE h, const char* data, int n)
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
    return FlushFileBuffers(h) ? 0 : GetLastError();
}

int sys_replace_file(const char* path, const char* data, int n)
{
    std::wstring target = wide_path(path);
    if (target.empty())
        return ERROR_INVALID_NAME;
    DWORD old = GetFileAttributesW(target.c_str());
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (old != INVALID_FILE_ATTRIBUTES) {
        // What opening it for writing would refuse stays untouched.
        if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return ERROR_ACCESS_DENIED;
        const DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (old & kept)
            attributes = old & kept;
    }
    std::wstring temp;
    HANDLE h = create_temp(target, attributes, &temp);
    if (h == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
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

const char* sys_error_text(int code)
{
    static char text[256];
    wchar_t wide[256];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, wide, 256, nullptr);
    // The system's texts end in a full stop and a line break; ours in neither.
    while (n > 0 && (wide[n - 1] == L'.' || wide[n - 1] == L' ' || wide[n - 1] == L'\r' ||
                     wide[n - 1] == L'\n'))
        n--;
    if (n == 0) {
        std::snprintf(text, sizeof text, "Error %d", code);
        return text;
    }
    // As glyph bytes, like every text on the console; line breaks inside a
    // text become blanks, a character without a glyph a question mark.
    DWORD len = 0;
    for (DWORD i = 0; i < n && len < sizeof text - 1; i++) {
        wchar_t c = wide[i];
        int glyph = c == L'\r' || c == L'\n' || c == L'\t' ? ' ' : cp437_from_unicode(c);
        text[len++] = static_cast<char>(glyph < 0 ? '?' : glyph);
    }
    text[len] = 0;
    return text;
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
