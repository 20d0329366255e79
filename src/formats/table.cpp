// The table of page formats (table.h): each format's sniffer, reader and
// writer over its own file's functions.
#include "table.h"

#include "pagefile.h"

namespace {

// --- sniffers: only one of them says yes to any bytes ---------------------------

bool starts(const std::string& data, const char* magic, size_t n)
{
    return data.compare(0, n, magic, n) == 0;
}

bool xbin_magic(const std::string& data)
{
    return starts(data, "XBIN\x1a", 5);
}

bool png_magic(const std::string& data)
{
    return starts(data, "\x89PNG\r\n\x1a\n", 8);
}

bool jpeg_magic(const std::string& data)
{
    return starts(data, "\xff\xd8\xff", 3);
}

// The SAUCE record's data type, or -1 for a file without one. A picture's
// own header comes first: its bytes are its own.
int sauce_type(const std::string& data)
{
    if (xbin_magic(data) || png_magic(data) || jpeg_magic(data))
        return -1;
    tsauce sauce;
    sauce_read(reinterpret_cast<const unsigned char*>(data.data()), data.size(), sauce);
    return sauce.present ? sauce.data_type : -1;
}

bool sniff_scr(const std::string& data)
{
    if (data.empty())
        return false;
    for (char c : data)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '\t' || c == '\r' || c == '\n'))
            return false;
    return true;
}

bool sniff_ans(const std::string& data)
{
    int type = sauce_type(data);
    return type >= 0 && type != sauce_binary_text && type != sauce_xbin;
}

bool sniff_xb(const std::string& data)
{
    return xbin_magic(data) || sauce_type(data) == sauce_xbin;
}

bool sniff_bin(const std::string& data)
{
    return sauce_type(data) == sauce_binary_text;
}

// --- readers ----------------------------------------------------------------------

const unsigned char* bytes_of(const std::string& data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

// The editor's own reader, on the bytes already read: a pipe reads once.
int read_scr(const std::string& data, const tformat_options&, tart& art)
{
    art = tart{};
    bool kept_all = PageKeepsAll(data.data(), data.size(), art.page, &art.held);
    art.width = screenw;
    art.height = screenh;
    if (!kept_all)
        art.warnings.push_back("not a page file as dweller saves one; read as far as it reads as one");
    return result_ok;
}

int read_ans(const std::string& data, const tformat_options&, tart& art)
{
    return ans_read(bytes_of(data), data.size(), art);
}

int read_xb(const std::string& data, const tformat_options&, tart& art)
{
    return xbin_read(bytes_of(data), data.size(), art);
}

int read_bin(const std::string& data, const tformat_options&, tart& art)
{
    return bin_read(bytes_of(data), data.size(), art);
}

int read_txt(const std::string& data, const tformat_options&, tart& art)
{
    return txt_read(bytes_of(data), data.size(), art);
}

// The page that looks most like the picture: laid on the page's pixels and
// matched cell by cell with the font.
int page_of_picture(tpicture& picture, const tformat_options& o, tart& art)
{
    const tfont& font = *o.font;
    timage image;
    picture_scale(picture, screenw * font.width, screenh * font.height, o.fit, o.background, image);
    art = tart{};
    art.warnings = picture.warnings;
    picture = tpicture{};  // up to 192 MiB of pixels, not held while the page is matched
    picture_match(image, font, o.match, art.page);
    art.width = screenw;
    art.height = screenh;
    return result_ok;
}

int read_png(const std::string& data, const tformat_options& o, tart& art)
{
    tpicture picture;
    if (int failed = png_read(bytes_of(data), data.size(), o.background, picture, &art.error))
        return failed;
    return page_of_picture(picture, o, art);
}

// A large JPEG may come out scaled down as it is decoded, to no fewer pixels
// than the page's: far less memory and time.
int read_jpg(const std::string& data, const tformat_options& o, tart& art)
{
    tpicture picture;
    if (int failed = jpeg_read(bytes_of(data), data.size(), picture, &art.error, picture_max_pixels,
                               screenw * o.font->width, screenh * o.font->height))
        return failed;
    return page_of_picture(picture, o, art);
}

// --- writers ----------------------------------------------------------------------

// The attributes outside 0..255, which formats of 8-bit attributes (text's
// colours, HTML, PNG) show as their low 8 bits.
int wide_attributes(const tpage& page)
{
    int wide = 0;
    for (const auto& row : page)
        for (const tsym& cell : row)
            wide += cell.attr < 0 || cell.attr > 255;
    return wide;
}

int write_scr(const tpage& page, const tformat_options&, std::string& out, twritten&)
{
    out = PageFileText(page);
    return result_ok;
}

int write_ans(const tpage& page, const tformat_options& o, std::string& out, twritten& w)
{
    tsauce sauce = sauce_new(o.title.c_str(), o.author.c_str(), o.group.c_str(), 1, 1);
    tans_report report;
    out = ans_write(page, sauce, report);
    w.blanked = report.blanked;
    w.wide_attrs = report.wide_attrs;
    return result_ok;
}

int write_xb(const tpage& page, const tformat_options& o, std::string& out, twritten& w)
{
    out = xbin_write(page, o.compress, &w.wide_attrs);
    return result_ok;
}

int write_bin(const tpage& page, const tformat_options&, std::string& out, twritten& w)
{
    out = bin_write(page, &w.wide_attrs);
    return result_ok;
}

int write_txt(const tpage& page, const tformat_options& o, std::string& out, twritten& w)
{
    out = txt_write(page, !o.plain);
    w.wide_attrs = o.plain ? 0 : wide_attributes(page);
    return result_ok;
}

int write_html(const tpage& page, const tformat_options& o, std::string& out, twritten& w)
{
    out = html_write(page, o.html_title);
    w.wide_attrs = wide_attributes(page);
    return result_ok;
}

int write_png(const tpage& page, const tformat_options& o, std::string& out, twritten& w)
{
    if (int failed = png_write(page, *o.font, o.cell_width, out, &w.why))
        return failed;
    w.wide_attrs = wide_attributes(page);
    return result_ok;
}

}  // namespace

const tformat format_table[] = {
    {"scr", nullptr, "page file", "page file, dweller's own", false, sniff_scr, read_scr, write_scr},
    {"ans", nullptr, "ANSI art", "ANSI art with a SAUCE record", false, sniff_ans, read_ans, write_ans},
    {"xb", nullptr, "XBin", "XBin", false, sniff_xb, read_xb, write_xb},
    {"bin", nullptr, "BIN", "BIN: glyph and attribute bytes", false, sniff_bin, read_bin, write_bin},
    {"txt", nullptr, "UTF-8 text with SGR colours", "UTF-8 text with SGR colours", false, nullptr, read_txt,
     write_txt},
    {"html", "htm", "HTML", "a standalone HTML page", false, nullptr, nullptr, write_html},
    {"png", nullptr, "PNG picture", "a PNG picture", true, png_magic, read_png, write_png},
    {"jpg", "jpeg", "JPEG picture", "a JPEG picture", true, jpeg_magic, read_jpg, nullptr},
};
const int format_count = sizeof format_table / sizeof format_table[0];

const tformat* format_named(const std::string& name)
{
    std::string n;
    for (char c : name)
        n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const tformat& f : format_table)
        if (n == f.name || (f.also && n == f.also))
            return &f;
    return nullptr;
}

const tformat* format_of_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    return format_named(path.substr(dot + 1));
}

const tformat* format_sniffed(const std::string& data)
{
    for (const tformat& f : format_table)
        if (f.sniff && f.sniff(data))
            return &f;
    return nullptr;
}
