// Names as the wide-character calls of Windows take them.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "cp437.h"
#include "filename.h"

// Converts names between UTF-8 and the UTF-16 of the wide-character calls. Glyph bytes and
// command-line names are both built up as UTF-16 first, then spelled by fs_narrow. The system
// conversions run twice, once for the size and once to fill a string of that size.
std::wstring fs_wide(const std::string& name)
{
    // The length is passed, so no terminator is counted; an empty name gives n = 0.
    int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), w.data(), n);
    return w;
}

std::string fs_narrow(const std::wstring& name)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string fs_name(const char* name)
{
    std::wstring w;
    if (name[0] == data_folder_mark) {
        w = data_folder() + L"\\";
        name++;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        w += *p < 0x80 ? static_cast<wchar_t>(*p) : static_cast<wchar_t>(cp437_unicode[*p]);
    return fs_narrow(w);
}

std::string fs_command_name(const std::string& name)
{
    UINT page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    int n = MultiByteToWideChar(page, 0, name.c_str(), -1, nullptr, 0);
    // With -1 the count includes the terminator: 0 is a failure, 1 an empty name.
    if (n <= 1)
        return "";
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, name.c_str(), -1, w.data(), n);
    // Drops the terminator: "abc" gives n = 4, length 3.
    w.resize(static_cast<size_t>(n - 1));
    return fs_narrow(w);
}
