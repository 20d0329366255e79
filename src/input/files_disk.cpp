// The file calls of the backends that use the disk as it is: the terminal,
// Windows and the browser (whose disk is its own), and the programs without
// a console. While a recording is watched they are the scripted run's
// (virtual.h), whose saves never reach the disk. The virtual backend has its
// own (virtual_backend.cpp).
#include "disk.h"
#include "platform.h"
#include "virtual.h"

int sys_file_kind(const char* path)
{
    return vt_running() ? vt_file_kind(path) : disk_file_kind(path);
}

int sys_open_file(const char* path)
{
    return vt_running() ? vt_open_file(path) : disk_open_file(path);
}

int sys_read_file(int file, char* bytes, int cap)
{
    return vt_running() ? vt_read_file(file, bytes, cap) : disk_read_file(file, bytes, cap);
}

void sys_close_file(int file)
{
    if (vt_running())
        vt_close_file(file);
    else
        disk_close_file(file);
}

int sys_replace_file(const char* path, const char* data, int n)
{
    return vt_running() ? vt_replace_file(path, data, n) : disk_replace_file(path, data, n);
}

int sys_recover_file(const char* path)
{
    return vt_running() ? vt_recover_file(path) : disk_recover_file(path);
}
