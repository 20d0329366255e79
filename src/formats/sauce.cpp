// SAUCE records: 128 bytes at the very end of a file ("SAUCE", version,
// texts, sizes, flags), perhaps after a comment block of 64-byte lines that
// starts with "COMNT". Every number is little-endian.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "formats.h"
#include "le.h"

namespace {

constexpr size_t record_size = 128;
constexpr size_t comment_line = 64;

// Copies a text field without its trailing blanks and zeros.
void get_text(char* out, const unsigned char* p, size_t n)
{
    // The field in the record has no terminator, so n bounds the scan; out needs room for n + 1
    // bytes. A field of nothing but blanks becomes an empty string.
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0))
        n--;
    std::memcpy(out, p, n);
    out[n] = 0;
}

void put16(std::string& s, unsigned v)
{
    // The low byte goes first and bits above 16 are dropped: 0x1234 is written as 0x34, 0x12.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void put_text(std::string& s, const char* text, size_t n, char pad)
{
    // Exactly n bytes are appended whatever the text's length, which keeps the later fields at
    // their offsets. A text that fills the field gets no terminator.
    size_t len = std::strlen(text);
    s.append(text, len < n ? len : n);
    if (len < n)
        s.append(n - len, pad);
}

// Copies text into a field of cap bytes with its terminator, cut to fit.
void copy_field(char* out, size_t cap, const char* text)
{
    // A null text counts as empty. cap must be at least 1, or cap - 1 would wrap around.
    size_t n = text ? std::strlen(text) : 0;
    if (n > cap - 1)
        n = cap - 1;
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
}

}  // namespace

void page_blank(tpage& page)
{
    // A blank cell is a space in colour 7 on colour 0.
    for (auto& row : page)
        for (auto& cell : row)
            cell = tsym{32, 7};
}

// Returns how many leading bytes are content, leaving out the record and its comment block.
// Without a record that is the whole size, and sauce is left zeroed with present false.
size_t sauce_read(const unsigned char* data, size_t size, tsauce& sauce)
{
    std::memset(&sauce, 0, sizeof sauce);
    if (size < record_size)
        return size;
    const unsigned char* r = data + size - record_size;
    if (std::memcmp(r, "SAUCE", 5) != 0)
        return size;
    sauce.present = true;
    get_text(sauce.title, r + 7, 35);
    get_text(sauce.author, r + 42, 20);
    get_text(sauce.group, r + 62, 20);
    get_text(sauce.date, r + 82, 8);
    sauce.file_size = le32(r + 90);
    sauce.data_type = r[94];
    sauce.file_type = r[95];
    for (int i = 0; i < 4; i++)
        sauce.tinfo[i] = static_cast<int>(le16(r + 96 + 2 * i));
    sauce.comments = r[104];
    sauce.flags = r[105];
    get_text(sauce.font, r + 106, 22);
    size_t end = size - record_size;
    // Three comment lines make a block of 5 + 3 * 64 = 197 bytes just before the record. It is cut
    // off only if it fits in the file and starts with its mark; otherwise those bytes count as
    // content.
    size_t block = 5 + comment_line * static_cast<size_t>(sauce.comments);
    if (sauce.comments > 0 && end >= block && std::memcmp(data + end - block, "COMNT", 5) == 0)
        end -= block;
    return end;
}

std::string sauce_bytes(const tsauce& sauce)
{
    // The fields follow the offsets sauce_read uses and add up to 128 bytes, the first 7 being the
    // mark and the version.
    std::string s = "SAUCE00";
    put_text(s, sauce.title, 35, ' ');
    put_text(s, sauce.author, 20, ' ');
    put_text(s, sauce.group, 20, ' ');
    put_text(s, sauce.date, 8, ' ');
    // The low half goes before the high half, which makes the 32-bit size little-endian.
    put16(s, sauce.file_size & 0xFFFF);
    put16(s, sauce.file_size >> 16);
    s += static_cast<char>(sauce.data_type);
    s += static_cast<char>(sauce.file_type);
    for (int t : sauce.tinfo)
        put16(s, static_cast<unsigned>(t));
    s += static_cast<char>(sauce.comments);
    s += static_cast<char>(sauce.flags);
    // The font name is padded with zeros, where the texts above are padded with blanks.
    put_text(s, sauce.font, 22, 0);
    return s;
}

tsauce sauce_new(const char* title, const char* author, const char* group, int data_type, int file_type)
{
    tsauce sauce;
    std::memset(&sauce, 0, sizeof sauce);
    sauce.present = true;
    copy_field(sauce.title, sizeof sauce.title, title);
    copy_field(sauce.author, sizeof sauce.author, author);
    copy_field(sauce.group, sizeof sauce.group, group);
    std::time_t now = std::time(nullptr);
    // SOURCE_DATE_EPOCH, in seconds since 1970, replaces the clock so that repeated runs can give
    // identical bytes; 0 gives the date 19700101. The date is in UTC, and stays empty if gmtime
    // fails.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    std::tm* t = std::gmtime(&now);
    if (t) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d%02d%02d", (t->tm_year + 1900) % 10000, t->tm_mon + 1, t->tm_mday);
        copy_field(sauce.date, sizeof sauce.date, date);
    }
    sauce.data_type = data_type;
    sauce.file_type = file_type;
    sauce.tinfo[0] = screenw;
    sauce.tinfo[1] = screenh;
    copy_field(sauce.font, sizeof sauce.font, "IBM VGA");
    return sauce;
}

void sauce_keep_whole(std::string& file, int data_type, int file_type)
{
    // Content whose own last 128 bytes begin with the mark would be taken for a record and cut off
    // by sauce_read. A real record after it prevents that; other files are left unchanged.
    if (file.size() < record_size || file.compare(file.size() - record_size, 5, "SAUCE") != 0)
        return;
    tsauce sauce = sauce_new("", "", "", data_type, file_type);
    // Taken before anything is appended, so the size covers the content without the end-of-file
    // byte (26) and the record.
    sauce.file_size = static_cast<uint32_t>(file.size());
    file += static_cast<char>(26);
    file += sauce_bytes(sauce);
}
