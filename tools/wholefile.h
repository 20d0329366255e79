// Reading a whole file named on the command line, for the tools.
#pragma once

#include <cstddef>
#include <string>

// read_whole's result for a file of more than cap bytes.
constexpr int read_too_large = -1;

// Reads the whole file at path (named as the system spells it) into data:
// 0, read_too_large when it holds more than cap bytes, found out before they
// are kept (from a regular file's size, or as a pipe is read), or the
// system's error code (a missing or unreadable file, a folder).
int read_whole(const std::string& path, size_t cap, std::string& data);
