// Page files: a page as 25 lines of 160 tab-separated decimal numbers, each
// cell's glyph and then its attribute, columns from left to right.
#pragma once

#include "console.h"

// Writes page to the file filename, replacing an old one atomically: unless
// the whole new file is in place, the old one stays exactly as it was, and an
// existing file keeps its permissions. Returns false on any failure, with the
// system's error code (for sys_error_text) in *error when error is given.
bool SavePageToFile(const char* filename, const tpage& page, int* error = nullptr);

// Fills page with glyph 49 and attribute 7, then reads the file filename
// over it, if it opens: line k sets row k, tokens split at every tab,
// alternately glyph (its low 8 bits) and attribute (the whole int), each by
// the leading-integer rule; a number above 255 is skipped, and so are rows
// after the 25th and tokens after the 160th. CR LF reads as LF. Reads in
// fixed memory whatever the file holds. Always true.
bool LoadFileToPage(const char* filename, tpage& page);
