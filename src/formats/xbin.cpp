// XBin: an 11-byte header ("XBIN", 26, width, height, font height, flags),
// then an optional palette (48 bytes) and font (256 or 512 glyphs of font
// height bytes), then the cells as glyph and attribute bytes, row after row,
// plainly or in runs: each run starts with a byte whose top two bits say
// what repeats (nothing, the glyph, the attribute, both) and whose low six
// bits are the run's length less one.
#include <algorithm>
#include <string>

#include "formats.h"
#include "le.h"

namespace {

constexpr size_t header_size = 11;
// Bits of the header's last byte, offset 10. The reader acts on all but flag_ice, since it takes
// attribute bytes as they come; the writer sets only flag_compress and flag_ice.
enum {
    flag_palette = 1,
    flag_font = 2,
    flag_compress = 4,
    flag_ice = 8,
    flag_512 = 16,
};
// The values are a run byte's top two bits, so the reader gets one with >> 6 and add_run puts it
// back with << 6.
enum { run_plain = 0, run_glyph = 1, run_attr = 2, run_both = 3 };

// Puts cell i (counted row after row over the picture) into the page.
void put(tart& art, long long i, unsigned char glyph, unsigned char attr)
{
    // The caller must rule out a width of 0 before this division. Cells beyond the page's right
    // edge are dropped, but still counted in i.
    long long y = i / art.width, x = i % art.width;
    if (x < screenw && y < screenh)
        art.page[y][x] = tsym{glyph, attr};
}

int refuse(tart& art, const std::string& why)
{
    art.error = why;
    return result_bad;
}

// n must be 1..64 to fit six bits as n - 1: run_both with n = 5 gives the byte 0xC4. What repeats
// is taken from cells[0] and written once, then what varies follows for each cell.
void add_run(std::string& out, int kind, const tsym* cells, int n)
{
    out += static_cast<char>((kind << 6) | (n - 1));
    if (kind == run_glyph || kind == run_both)
        out += static_cast<char>(cells[0].sym);
    if (kind == run_attr || kind == run_both)
        out += static_cast<char>(cells[0].attr);
    if (kind == run_both)
        return;
    for (int i = 0; i < n; i++) {
        if (kind != run_glyph)
            out += static_cast<char>(cells[i].sym);
        if (kind != run_attr)
            out += static_cast<char>(cells[i].attr);
    }
}

// One row in runs of at most 64 cells: the longest repeat at each place,
// cells with no repeat gathered into plain runs.
void compress_row(std::string& out, const tsym* row)
{
    int plain = 0;  // cells waiting at row[x - plain .. x - 1]
    for (int x = 0; x < screenw;) {
        int same_glyph = 1, same_attr = 1, same_both = 1;
        while (x + same_glyph < screenw && same_glyph < 64 && row[x + same_glyph].sym == row[x].sym)
            same_glyph++;
        // Attributes are compared by their low 8 bits because only those are written: 7 and 263
        // make one run.
        while (x + same_attr < screenw && same_attr < 64 && (row[x + same_attr].attr & 0xFF) == (row[x].attr & 0xFF))
            same_attr++;
        while (same_both < std::min(same_glyph, same_attr) && row[x + same_both].sym == row[x].sym &&
               (row[x + same_both].attr & 0xFF) == (row[x].attr & 0xFF))
            same_both++;
        int kind = run_plain, n = 1;
        // Two equal cells already pay: three bytes as a run against four as plain cells.
        if (same_both >= 2) {
            kind = run_both;
            n = same_both;
        }
        // A glyph run still spends a byte a cell, so it must be at least two cells longer than the
        // run chosen so far: with same_both at 4, a same_glyph of 5 changes nothing, but 6 wins.
        if (same_glyph >= 3 && same_glyph > n + 1) {
            kind = run_glyph;
            n = same_glyph;
        }
        // n may now be the glyph run's length. On a tie between glyph and attribute, the glyph run
        // stays.
        if (same_attr >= 3 && same_attr > n + 1 && same_attr > same_glyph) {
            kind = run_attr;
            n = same_attr;
        }
        if (kind == run_plain) {
            plain++;
            x++;
            // 64 is the longest run a byte can describe. x has already moved on, so the waiting
            // cells end just before it.
            if (plain == 64) {
                add_run(out, run_plain, row + x - plain, plain);
                plain = 0;
            }
            continue;
        }
        // The waiting cells come before x and must go out before the repeat, or the row would be
        // written out of order.
        if (plain > 0)
            add_run(out, run_plain, row + x - plain, plain);
        plain = 0;
        add_run(out, kind, row + x, n);
        x += n;
    }
    if (plain > 0)
        add_run(out, run_plain, row + screenw - plain, plain);
}

}  // namespace

int xbin_read(const unsigned char* data, size_t size, tart& art)
{
    art = tart{};
    page_blank(art.page);
    // From here on size is what sauce_read returned, and every bounds check below measures against
    // it.
    size = sauce_read(data, size, art.sauce);
    // The length test must come first, as the string is built from five bytes.
    if (size < 5 || std::string(reinterpret_cast<const char*>(data), 5) != "XBIN\x1a")
        return refuse(art, "not an XBin file (no \"XBIN\" header)");
    if (size < header_size)
        return refuse(art, "the file ends inside its header");
    art.width = static_cast<int>(le16(data + 5));
    art.height = static_cast<int>(le16(data + 7));
    int font_height = data[9], flags = data[10];
    if (flags & flag_512)
        return refuse(art, "512-character XBin files are not supported (a page has 256 glyphs)");
    size_t at = header_size;
    if (flags & flag_palette) {
        // at never passes size, since each part is checked before it is skipped; otherwise this
        // unsigned subtraction would wrap.
        if (size - at < 48)
            return refuse(art, "the file ends inside its palette");
        at += 48;
        art.warnings.push_back("its own palette is not kept: the page uses the 16 standard colours");
    }
    if (flags & flag_font) {
        // 512-glyph files were refused above, so 256 is the count here: a font height of 16 skips
        // 4096 bytes.
        size_t font_size = 256 * static_cast<size_t>(font_height);
        if (size - at < font_size)
            return refuse(art, "the file ends inside its font");
        at += font_size;
        art.warnings.push_back("its own font is not kept: the page uses code page 437");
    }
    art.cut_columns = std::max(art.width - screenw, 0);
    art.cut_rows = std::max(art.height - screenh, 0);
    // Nothing to place, and put divides by the width. A height of 0 needs no such test, because
    // wanted is then 0.
    if (art.width == 0)
        return result_ok;
    // Both sizes go up to 65535, and their product does not fit 32 bits.
    long long cells = static_cast<long long>(art.width) * art.height;
    // Cells past the page's last row are only skipped: stop there.
    long long wanted = std::min(cells, static_cast<long long>(art.width) * screenh);
    long long i = 0;
    if (!(flags & flag_compress)) {
        for (; i < wanted && size - at >= 2; i++, at += 2)
            put(art, i, data[at], data[at + 1]);
    } else {
        while (i < wanted && at < size) {
            int kind = data[at] >> 6, n = (data[at] & 63) + 1;
            at++;
            // fixed is the bytes stored once for the run, each those stored for every cell: 0 and
            // 2 for plain, 1 and 1 for glyph or attribute, 2 and 0 for both.
            int fixed = kind == run_plain ? 0 : kind == run_both ? 2 : 1;
            int each = kind == run_plain ? 2 : kind == run_both ? 0 : 1;
            if (size - at < static_cast<size_t>(fixed))
                break;
            unsigned char glyph = 0, attr = 0;
            if (kind == run_glyph || kind == run_both)
                glyph = data[at];
            if (kind == run_attr)
                attr = data[at];
            if (kind == run_both)
                attr = data[at + 1];
            at += static_cast<size_t>(fixed);
            // i runs on across row ends, so a run in a file may span rows.
            for (int k = 0; k < n && i < wanted; k++, i++) {
                if (size - at < static_cast<size_t>(each)) {
                    // The break leaves only this loop; moving at to the end stops the outer one
                    // too.
                    at = size;
                    break;
                }
                if (kind == run_plain)
                    glyph = data[at], attr = data[at + 1];
                else if (kind == run_glyph)
                    attr = data[at];
                else if (kind == run_attr)
                    glyph = data[at];
                at += static_cast<size_t>(each);
                put(art, i, glyph, attr);
            }
        }
    }
    // Measured against wanted, so a file cut short below the page's last row gives no warning. A
    // short file is still read as a success.
    if (i < wanted)
        art.warnings.push_back("the file ends after " + std::to_string(i) + " of its " + std::to_string(cells) +
                               " cells; the rest are blank");
    return result_ok;
}

// wide_attrs must not be null: it is set to 0 and then counted up.
std::string xbin_write(const tpage& page, bool compress, int* wide_attrs)
{
    bool ice = false;
    *wide_attrs = 0;
    for (const auto& row : page)
        for (const tsym& cell : row) {
            // Tests the top bit of the byte that will be written, so one such cell sets flag_ice
            // for the whole file.
            ice = ice || (cell.attr & 0x80);
            if (cell.attr < 0 || cell.attr > 255)
                (*wide_attrs)++;
        }
    std::string out = "XBIN\x1a";
    // Sizes are two bytes, low byte first. The zero is appended as a char, since a string literal
    // would end at it.
    out += static_cast<char>(screenw), out += '\0';
    out += static_cast<char>(screenh), out += '\0';
    out += static_cast<char>(16);
    out += static_cast<char>((compress ? flag_compress : 0) | (ice ? flag_ice : 0));
    for (const auto& row : page) {
        if (compress) {
            // Rows are compressed one at a time, so no run written here crosses a row's end.
            compress_row(out, row);
            continue;
        }
        for (const tsym& cell : row) {
            out += static_cast<char>(cell.sym);
            out += static_cast<char>(cell.attr);
        }
    }
    sauce_keep_whole(out, sauce_xbin, 0);
    return out;
}
