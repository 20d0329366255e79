// BIN: the cells' glyph and attribute bytes, row after row, nothing else
// (but perhaps a SAUCE record, whose BinaryText type gives the width).
#include <algorithm>
#include <string>

#include "formats.h"

// Turns raw glyph and attribute byte pairs into the top-left 80 x 25 cells of a page, and a page
// back into 4000 such bytes. The reader takes the SAUCE record off first, because the width found
// there sets the length of a row. The writer finishes with sauce_keep_whole, so that picture bytes
// resembling a record are read back as picture.
int bin_read(const unsigned char* data, size_t size, tart& art)
{
    art = tart{};
    page_blank(art.page);
    size = sauce_read(data, size, art.sauce);
    if (size > 0 && data[size - 1] == 26 && art.sauce.present)
        size--;  // the end-of-file mark before the record
    art.width = screenw;
    // File type 80 means 160 columns. A zero is passed over, which also keeps row_bytes from being
    // 0 in the division below.
    if (art.sauce.present && art.sauce.data_type == sauce_binary_text && art.sauce.file_type > 0)
        art.width = 2 * art.sauce.file_type;
    size_t row_bytes = 2 * static_cast<size_t>(art.width);
    // Rounded up, so a partial row counts: 4001 bytes at width 80 make 26 rows, one of them cut.
    size_t rows = (size + row_bytes - 1) / row_bytes;
    art.height = static_cast<int>(std::min<size_t>(rows, 1 << 30));
    art.cut_columns = std::max(art.width - screenw, 0);
    art.cut_rows = std::max(art.height - screenh, 0);
    for (size_t y = 0; y < static_cast<size_t>(screenh) && y < rows; y++)
        for (size_t x = 0; x < static_cast<size_t>(screenw) && x < static_cast<size_t>(art.width); x++) {
            size_t at = y * row_bytes + 2 * x;
            // Cells the data does not fully cover keep the blank from page_blank.
            if (at + 1 < size)
                art.page[y][x] = tsym{data[at], data[at + 1]};
        }
    if (size / 2 < static_cast<size_t>(art.width) * screenh)
        art.warnings.push_back("the file holds " + std::to_string(size / 2) + " cells, fewer than 25 rows of " +
                               std::to_string(art.width) + "; the rest of the page is blank");
    if (size % 2)
        art.warnings.push_back("the file's last byte is a glyph without its attribute; it is left out");
    return result_ok;
}

std::string bin_write(const tpage& page, int* wide_attrs)
{
    std::string out;
    out.reserve(2 * screenw * screenh);
    *wide_attrs = 0;
    for (const auto& row : page)
        for (const tsym& cell : row) {
            if (cell.attr < 0 || cell.attr > 255)
                (*wide_attrs)++;
            out += static_cast<char>(cell.sym);
            // Only the low 8 bits fit: 300 is counted above and written as 44.
            out += static_cast<char>(cell.attr);
        }
    sauce_keep_whole(out, sauce_binary_text, screenw / 2);
    return out;
}
