// A page's other formats: ANSI art with SAUCE, XBin, BIN and UTF-8 text with
// SGR colours, read and written; HTML and PNG, written. Page files themselves
// are read and written by pagefile.h alone.
//
// Every reader is a plain function from the bytes of a whole file to a page:
// it never reads past size, allocates in proportion to nothing but its own
// output, and ends in a page (result_ok) or a reason (result_bad, with the
// reason in art.error) for any input at all. Writers return the bytes of a
// whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cell.h"
#include "result.h"
#include "sgr.h"

// A SAUCE record, the metadata block at the end of art files. Texts are
// code page 437 bytes, zero-terminated, without their trailing blanks.
struct tsauce {
    bool present;
    char title[36];
    char author[21];
    char group[21];
    char date[9];  // CCYYMMDD
    uint32_t file_size;
    int data_type;
    int file_type;
    int tinfo[4];
    int comments;  // lines of the comment block before the record
    int flags;
    char font[23];
};

constexpr int sauce_ice = 1;  // TFlags: bright backgrounds, not blinking
// Data types: BinaryText (its file type is the width in pairs of cells) and XBin.
constexpr int sauce_binary_text = 5;
constexpr int sauce_xbin = 6;

// What a reader made of a file.
struct tart {
    tpage page;
    int width;         // of the picture in the file, in cells
    int height;
    int cut_columns;   // columns and rows of the picture beyond the page's 80 x 25
    int cut_rows;
    tsauce sauce;
    int held;          // of a page file: the cells it gives a glyph or an attribute
    std::string error;                  // why the reader gave up
    std::vector<std::string> warnings;  // what was read but not kept
};

// A page with every cell glyph 32 in attribute 7.
void page_blank(tpage& page);

// --- SAUCE (sauce.cpp) ---------------------------------------------------------

// Looks for a SAUCE record at the end of data; returns the length of what
// comes before it and its comment block (all of data when there is none).
size_t sauce_read(const unsigned char* data, size_t size, tsauce& sauce);
// The 128 bytes of a record for a file of file_size bytes (before the 26).
std::string sauce_bytes(const tsauce& sauce);
// A record for art of 80 x 25 characters written now (or at
// SOURCE_DATE_EPOCH when that is set), the texts cut to their fields.
tsauce sauce_new(const char* title, const char* author, const char* group, int data_type, int file_type);
// Readers take the last 128 bytes of a file for a SAUCE record when they
// start with "SAUCE", and cut them off. A picture that happens to hold those
// letters at just that place gets a record of its own after it (a 26 and a
// record of data_type and file_type), so that it is read back whole.
void sauce_keep_whole(std::string& file, int data_type, int file_type);

// --- ANSI art (ans.cpp) ----------------------------------------------------------

int ans_read(const unsigned char* data, size_t size, tart& art);

struct tans_report {
    int blanked;        // glyphs that ANSI art cannot hold, written as blanks
    int wide_attrs;     // attributes outside 0..255, written as their low 8 bits
};
// The art, a 26 and the SAUCE record (its file size and iCE flag filled in).
std::string ans_write(const tpage& page, tsauce sauce, tans_report& report);

// --- XBin (xbin.cpp) -------------------------------------------------------------

int xbin_read(const unsigned char* data, size_t size, tart& art);
// 80 x 25, no palette or font; RLE when compress. *wide_attrs counts the
// attributes outside 0..255.
std::string xbin_write(const tpage& page, bool compress, int* wide_attrs);

// --- BIN (bin.cpp) ---------------------------------------------------------------

int bin_read(const unsigned char* data, size_t size, tart& art);
std::string bin_write(const tpage& page, int* wide_attrs);

// --- UTF-8 text with SGR colours (txt.cpp) ---------------------------------------

int txt_read(const unsigned char* data, size_t size, tart& art);
// UTF-8 glyphs, with colour codes when color.
std::string txt_write(const tpage& page, bool color);
// The page as a terminal shows it (dweller-page show): 25 lines of 80 cells.
std::string page_show(const tpage& page, sgr_mode mode);

// --- HTML (html.cpp) -------------------------------------------------------------

// A standalone UTF-8 page titled title (UTF-8).
std::string html_write(const tpage& page, const std::string& title);
