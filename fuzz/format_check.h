// The check every reader of a page format passes: any input ends in a page
// or a clear reason; a page that comes out, written again in the same
// format and read back, is the same page (as far as the format holds it:
// want gives that page).
#pragma once

#include <string>

#include "check.h"
#include "formats.h"

using format_reader = int (*)(const unsigned char* data, size_t size, tart& art);

// Reads data with read; returns false if it gave no page (with a reason).
inline bool read_some_page(format_reader read, const uint8_t* data, size_t size, tart& art)
{
    if (read(data, size, art) != result_ok) {
        expect(!art.error.empty(), "a refused input has a reason");
        return false;
    }
    expect(art.cut_columns >= 0 && art.cut_rows >= 0, "cut rows and columns are counts");
    return true;
}

inline void expect_read_back(format_reader read, const std::string& written, const tpage& want, const char* what)
{
    static tart back;
    expect(read(reinterpret_cast<const unsigned char*>(written.data()), written.size(), back) == result_ok,
           "what the writer wrote is read");
    expect(back.cut_columns == 0 && back.cut_rows == 0, "what the writer wrote fits the page");
    expect_same_page(back.page, want, what);
}
