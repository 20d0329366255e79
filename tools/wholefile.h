// Reading a whole file named on the command line, for the tools.
#pragma once

#include <cstddef>
#include <string>

#include "result.h"

// Reads the whole file at path (named as the system spells it) into data:
// result_ok, result_too_large when it holds more than cap bytes, found out before they
// are kept (from a regular file's size, or as a pipe is read), or the
// system's error code (a missing or unreadable file, a folder).
int read_whole(const std::string& path, size_t cap, std::string& data);
