#include "gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace {

// Colour indices are 4 bits: codes 0..15 are the colours, then these two.
constexpr int min_code_size = 4;
constexpr int clear_code = 1 << min_code_size;
constexpr int end_code = clear_code + 1;
constexpr int first_code = clear_code + 2;
constexpr int max_codes = 4096;

void put16(std::string& out, long long v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Codes go into e.data as whole bytes, 4 at a time; the frame's end cuts
// them into sub-blocks.
void put_code(gif_lzw& e, int code)
{
    e.bits |= static_cast<uint64_t>(code) << e.bit_count;
    e.bit_count += e.width;
    if (e.bit_count >= 32) {
        const size_t at = e.data.size();
        e.data.resize(at + 4);
        for (int i = 0; i < 4; i++)
            e.data[at + i] = static_cast<char>((e.bits >> (8 * i)) & 0xFF);
        e.bits >>= 32;
        e.bit_count -= 32;
    }
}

// A new table: the colours alone, each run of them one long.
void table_clear(gif_lzw& e)
{
    std::fill(e.next.begin(), e.next.begin() + static_cast<size_t>(e.codes) * 16, 0);
    e.codes = first_code;
    e.width = min_code_size + 1;
    for (int c = 0; c < 16; c++) {
        e.run_length[c] = 1;
        e.runs[c * max_codes + 1] = static_cast<uint16_t>(c);
    }
}

// The string being matched: its code, and, when it is a run of one colour,
// that colour and its length (0 otherwise).
struct tmatch {
    int code;
    int colour;
    int run;
};

// Writes the code of the string matched, and puts the string followed by
// colour p in the table under the next code: the decoder will add the
// same entry when it reads the code after this one. A full table is
// cleared, its clear code written, as the decoder must be told.
void emit(gif_lzw& e, tmatch& m, int p)
{
    put_code(e, m.code);
    const int code = e.codes++;
    e.next[static_cast<size_t>(m.code) * 16 + p] = static_cast<uint16_t>(code);
    if (m.run && p == m.colour)
        e.runs[p * max_codes + ++e.run_length[p]] = static_cast<uint16_t>(code);
    if (e.codes > (1 << e.width))
        e.width++;
    if (e.codes == max_codes) {
        put_code(e, clear_code);
        table_clear(e);
    }
    m = {p, p, 1};
}

inline void step(gif_lzw& e, tmatch& m, int p)
{
    const int code = e.next[static_cast<size_t>(m.code) * 16 + p];
    if (!code) {
        emit(e, m, p);
        return;
    }
    m.code = code;
    m.run = m.run && p == m.colour ? m.run + 1 : 0;
}

// n pixels of colour p: as n steps, but a run already in the table is taken
// whole.
void run(gif_lzw& e, tmatch& m, int p, long long n)
{
    while (n > 0) {
        if (m.run && m.colour == p) {
            const int longest = e.run_length[p];
            if (m.run + n <= longest) {
                m.run += static_cast<int>(n);
                m.code = e.runs[p * max_codes + m.run];
                return;
            }
            n -= longest - m.run;
            m.run = longest;
            m.code = e.runs[p * max_codes + longest];
        }
        step(e, m, p);
        n--;
    }
}

// n pixels that the frame leaves as they are, of colour a: each is written
// as a or as the transparent index t, whichever the string matched goes on
// with (t when both do, or neither).
void unchanged(gif_lzw& e, tmatch& m, int a, int t, long long n)
{
    while (n > 0) {
        if (m.run && (m.colour == t || m.colour == a)) {
            run(e, m, m.colour, n);
            return;
        }
        const size_t row = static_cast<size_t>(m.code) * 16;
        step(e, m, e.next[row + t] || !e.next[row + a] ? t : a);
        n--;
    }
}

// The pixels from p to end, each run of one value taken at once; t is the
// transparent index, or -1.
void pixels(gif_lzw& e, tmatch& m, int t, const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        const unsigned char v = *p;
        const unsigned char* q = p + 1;
        while (q < end && *q == v)
            q++;
        if (!(v & gif_unchanged) || t < 0)
            run(e, m, v & 15, q - p);
        else
            unchanged(e, m, v & 15, t, q - p);
        p = q;
    }
}

void frame_data(gif_lzw& e, const tgif_frame& f, int t)
{
    table_clear(e);
    e.out += static_cast<char>(min_code_size);
    e.bits = 0;
    e.bit_count = 0;
    e.data.clear();
    put_code(e, clear_code);
    // The first pixel starts the first string (an unchanged one as the
    // transparent index); the transparent ones between the spans are runs.
    const unsigned char* p = f.pixels.data();
    const long long size = static_cast<long long>(f.width) * f.height;
    int first = t < 0 ? 0 : t;
    if (!f.spans.empty() && f.spans[0].at == 0)
        first = !(*p & gif_unchanged) || t < 0 ? *p & 15 : t;
    tmatch m = {first, first, 1};
    long long at = 1;
    for (const tgif_span& s : f.spans) {
        const unsigned char* from = p + (s.at < at ? at - s.at : 0);
        if (s.at > at)
            run(e, m, t, s.at - at);
        pixels(e, m, t, from, p + s.length);
        at = s.at + s.length;
        p += s.length;
    }
    if (size > at)
        run(e, m, t, size - at);
    put_code(e, m.code);
    // The decoder adds an entry for the last code too (unless it follows a
    // clear), and may widen its codes for the end code.
    if (e.codes != first_code && e.codes + 1 > (1 << e.width) && e.width < 12)
        e.width++;
    put_code(e, end_code);
    for (; e.bit_count > 0; e.bit_count -= 8, e.bits >>= 8)
        e.data += static_cast<char>(e.bits & 0xFF);
    for (size_t i = 0; i < e.data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, e.data.size() - i);
        e.out += static_cast<char>(n);
        e.out.append(e.data, i, n);
    }
    e.out += '\0';
}

// The graphic control extension and the image descriptor of a frame.
void frame_head(gif_lzw& e, const tgif_frame& f, int t, long long delay)
{
    const bool transparent = t >= 0;
    e.out += "\x21\xF9\x04";
    e.out += static_cast<char>(1 << 2 | (transparent ? 1 : 0));  // left in place
    put16(e.out, delay);
    e.out += static_cast<char>(transparent ? t : 0);
    e.out += '\0';
    e.out += '\x2C';
    put16(e.out, f.x);
    put16(e.out, f.y);
    put16(e.out, f.width);
    put16(e.out, f.height);
    e.out += '\0';
}

}  // namespace

void gif_lzw_start(gif_lzw& e, int width, int height, const uint32_t palette[16])
{
    e.out = "GIF89a";
    put16(e.out, width);
    put16(e.out, height);
    e.out += '\xF3';  // a global table of 16 colours of 8 bits
    e.out += '\0';
    e.out += '\0';
    for (int c = 0; c < 16; c++) {
        e.out += static_cast<char>(palette[c] >> 16);
        e.out += static_cast<char>(palette[c] >> 8);
        e.out += static_cast<char>(palette[c]);
    }
    e.out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // played over and over
    e.next.assign(static_cast<size_t>(max_codes) * 16, 0);
    e.runs.assign(static_cast<size_t>(16) * max_codes, 0);
    e.codes = 0;
}

void gif_lzw_frame(gif_lzw& e, const tgif_frame& f)
{
    const long long delay = std::min(f.delay, gif_longest_delay);
    const size_t start = e.out.size();
    frame_head(e, f, f.transparent, delay);
    frame_data(e, f, f.transparent);
    // A frame whose spans cover its rectangle is tried without
    // transparency too, and the smaller kept: a small one often is.
    const long long size = static_cast<long long>(f.width) * f.height;
    if (f.transparent >= 0 && f.spans.size() == 1 && f.spans[0].length == size) {
        e.tried.assign(e.out, start, std::string::npos);
        e.out.resize(start);
        frame_head(e, f, -1, delay);
        frame_data(e, f, -1);
        if (e.out.size() - start > e.tried.size()) {
            e.out.resize(start);
            e.out += e.tried;
        }
    }
    const tgif_frame nothing = {0, 0, 1, 1, 0, 0, {}, {}};
    for (long long left = f.delay - gif_longest_delay; left > 0; left -= gif_longest_delay) {
        frame_head(e, nothing, 0, std::min(left, gif_longest_delay));
        frame_data(e, nothing, 0);
    }
}

void gif_lzw_end(gif_lzw& e)
{
    e.out += '\x3B';
}
