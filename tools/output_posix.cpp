/*
 * Asks isatty and nl_langinfo; setlocale must run first, or CODESET describes the C locale.
 */
#include "output.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

bool out_is_terminal()
{
    return isatty(STDOUT_FILENO);
}

bool out_utf8()
{
    std::setlocale(LC_ALL, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}
