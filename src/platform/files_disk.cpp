// The file calls of the backends that use the disk as it is: the terminal,
// Windows and the browser (whose disk is its own), and the programs without
// a console. The virtual backend has its own (virtual_files.cpp).
#include "disk.h"
#include "platform.h"

int sys_file_kind(const char* path)
{
    return disk_file_kind(path);
}

int sys_open_file(const char* path)
{
    return disk_open_file(path);
}

int sys_read_file(int file, char* bytes, int cap)
{
    return disk_read_file(file, bytes, cap);
}

void sys_close_file(int file)
{
    disk_close_file(file);
}

int sys_replace_file(const char* path, const char* data, int n)
{
    return disk_replace_file(path, data, n);
}

int sys_recover_file(const char* path)
{
    return disk_recover_file(path);
}
