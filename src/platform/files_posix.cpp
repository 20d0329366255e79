// Page files on a POSIX system (placeholder until the safe writer lands).
#include <cerrno>
#include <cstring>

#include "platform.h"

const char sys_newline[] = "\n";

int sys_replace_file(const char*, const char*, int)
{
    return ENOSYS;
}

const char* sys_error_text(int code)
{
    return std::strerror(code);
}
