// The formats of pages that dweller-page knows, in one table: for each its
// names, a sniffer that tells it from its bytes, and its reader and writer
// (either may be missing). A new format is a file of its own and an entry here.
#pragma once

#include <cstdint>
#include <string>

#include "font.h"
#include "formats.h"
#include "picture.h"

// What a reader or a writer is told besides the page or the bytes.
struct tformat_options {
    // Pictures read: the font the page is matched with, the colour under what
    // is transparent (0xRRGGBB), whole and in proportion or stretched, and how
    // the cells are matched.
    const tfont* font;
    uint32_t background;
    bool fit;
    tmatch match;
    // Writers: the SAUCE texts of ANSI art (code page 437 bytes), XBin's
    // compressed form, text without colours, an HTML page's title (UTF-8),
    // and PNG's font and cell width (8 or 9; 0 for the font's own).
    std::string title, author, group;
    bool compress;
    bool plain;
    std::string html_title;
    int cell_width;
};

// What a writer could not keep of a page, for the tool to say.
struct twritten {
    int blanked;       // glyphs that ANSI art cannot hold, written as blanks
    int wide_attrs;    // attributes outside 0..255, written as their low 8 bits
    std::string why;   // why nothing could be written (with a result other than result_ok)
};

struct tformat {
    const char* name;     // what --from and --to take, and the file name's ending
    const char* also;     // another ending it goes by, or null
    const char* title;    // what it is, in messages
    const char* about;    // its line in the help
    bool picture;         // read from a picture: larger files, the picture options
    // Is data this format? Null: it cannot be told from its bytes. The
    // sniffers of the table never agree on the same bytes.
    bool (*sniff)(const std::string& data);
    // The page of data, a file's bytes: a result, with the reason in art.error.
    int (*read)(const std::string& data, const tformat_options& options, tart& art);
    // The bytes of a file holding page: a result, with the reason in w.why.
    int (*write)(const tpage& page, const tformat_options& options, std::string& out, twritten& w);
};

extern const tformat format_table[];
extern const int format_count;

// The format called name (any case), as --from and --to take it; null if none.
const tformat* format_named(const std::string& name);
// The format a file name's ending tells; null if it tells none.
const tformat* format_of_name(const std::string& path);
// The format data's bytes tell; null if they tell none.
const tformat* format_sniffed(const std::string& data);
