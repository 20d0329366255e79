// The texts of results (result.h): the system's for errno.
#include <cstring>

#include "result.h"

const char* result_text(int result)
{
    const char* own = result_own_text(result);
    return own ? own : std::strerror(result);
}
