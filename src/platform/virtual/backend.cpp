// The virtual backend: the program's calls of platform.h, every one of them
// answered by the scripted run (virtual.cpp, virtual_files.cpp). Tests and
// dweller-replay link it in place of a real backend.
#include "platform.h"
#include "virtual.h"

int con_open()
{
    return 0;
}

void con_close() {}

bool key_waiting()
{
    return vt_key_waiting();
}

int key_read()
{
    return vt_key_read();
}

void sys_sleep(int ms)
{
    vt_sleep(ms);
}

int sys_file_kind(const char* path)
{
    return vt_file_kind(path);
}

int sys_open_file(const char* path)
{
    return vt_open_file(path);
}

int sys_read_file(int file, char* bytes, int cap)
{
    return vt_read_file(file, bytes, cap);
}

void sys_close_file(int file)
{
    vt_close_file(file);
}

int sys_replace_file(const char* path, const char* data, int n)
{
    return vt_replace_file(path, data, n);
}

int sys_recover_file(const char* path)
{
    return vt_recover_file(path);
}
