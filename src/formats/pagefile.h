// Page files: a page as 25 lines of 160 tab-separated decimal numbers, each
// cell's glyph and then its attribute, columns from left to right.
#pragma once

#include <cstddef>
#include <string>

#include "cell.h"

// Writes page to the file filename, replacing an old one atomically: unless
// the whole new file is in place, the old one stays exactly as it was, and an
// existing file keeps its permissions. Returns false on any failure, with the
// system's error code (for result_text) in *error when error is given.
bool SavePageToFile(const char* filename, const tpage& page, int* error = nullptr);
// The bytes of a page file holding page, as SavePageToFile writes them (for
// the tools, which write files by their own names).
std::string PageFileText(const tpage& page);

// Fills page with glyph 49 and attribute 7, then reads the file filename
// over it, if it opens as a regular file: line k sets row k, tokens split at
// every tab, alternately glyph (its low 8 bits) and attribute (the whole int),
// each by the leading-integer rule; a number above 255 is skipped, and so are
// rows after the 25th and tokens after the 160th. CR LF reads as LF. Reads the
// bytes as they are, in fixed memory, whatever the file holds; once a file is
// known not to be a page file, and 64 MiB of it have been read, it is read no
// further, as if it ended there. Always true. With kept_all, says whether the
// page keeps everything the file holds (PageKeepsAll); false too if the file
// could not be opened or read to its end (or, a while, held by a save in
// place: sys_open_file). It writes nothing, not even to put back what an
// earlier save cut off midway left (the editor asks: sys_recover_file).
bool LoadFileToPage(const char* filename, tpage& page, bool* kept_all = nullptr);

// Reads n bytes of a page file from memory into page, exactly as
// LoadFileToPage reads a file (of at most 64 MiB), and says whether the page
// keeps everything they hold, so that saving it over them loses nothing. It
// does not when they hold a token that is neither empty nor a whole decimal
// number (a sign and digits, and a CR of a CR LF at a line's end), a number
// the reader skips (above 255 or beyond the int range), a token past the
// 160th of a line, a line past the 25th, or bytes that are not text (NUL,
// control codes other than tab, CR and LF). A shorter file or line, LF or
// CR LF line breaks, signs and leading zeros lose nothing. No input or output
// of its own. With held, the cells given a glyph or an attribute go there
// too (PageCellsHeld).
bool PageKeepsAll(const char* bytes, size_t n, tpage& page, int* held = nullptr);

// The cells of the page that n bytes of a page file give a glyph or an
// attribute to, read as PageKeepsAll reads them: 0 to 2000. The page's other
// cells keep glyph 49 and attribute 7. No input or output of its own.
int PageCellsHeld(const char* bytes, size_t n);
