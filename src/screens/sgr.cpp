#include "sgr.h"

#include <cstring>

#include "colors.h"
#include "cp437.h"
#include "sgr_cursor.h"

namespace {

int fg_code(int attr)
{
    int t = color_terminal(attr & 0xF);
    return t < 8 ? 30 + t : 90 + t - 8;
}

int bg_code(int attr)
{
    int t = color_terminal((attr >> 4) & 0xF);
    return t < 8 ? 40 + t : 100 + t - 8;
}

// Every glyph's UTF-8 form, made once (from the glyph table, which is
// constant data): the one thing written for nearly every cell.
struct tforms {
    char bytes[256][4];  // the length in the last
};

const tforms utf8_forms = [] {
    tforms f{};
    for (int b = 0; b < 256; b++)
        f.bytes[b][3] = static_cast<char>(cp437_utf8(static_cast<unsigned char>(b), f.bytes[b]));
    return f;
}();

// Writes glyph g at out (room for 3); returns how many bytes it took.
int put_glyph(char* out, bool utf8, unsigned char g)
{
    if (!utf8) {
        *out = cp437_ascii[g];
        return 1;
    }
    std::memcpy(out, utf8_forms.bytes[g], 3);
    return utf8_forms.bytes[g][3];
}

// The SGR codes that set a foreground colour, a background colour, or both
// (ESC [ 9 7 ; 1 0 7 m at most), each made once, with their length in the
// last byte and what they weigh in a cast (sgr_cost) in the one before.
struct tcodes {
    char fg[16][12];
    char bg[16][12];
    char both[256][12];
};

int put_code(char* out, int a, int b)
{
    int n = 0;
    out[n++] = '\033';
    out[n++] = '[';
    n += sgr_number(out + n, a);
    if (b >= 0) {
        out[n++] = ';';
        n += sgr_number(out + n, b);
    }
    out[n++] = 'm';
    return n;
}

void make_code(char code[12], int a, int b)
{
    sgr_mode mode{true, true};
    mode.cast = true;
    int n = put_code(code, a, b);
    code[10] = static_cast<char>(sgr_cost(sgr_start(mode), code, static_cast<size_t>(n)));
    code[11] = static_cast<char>(n);
}

const tcodes codes = [] {
    tcodes c{};
    for (int a = 0; a < 16; a++) {
        make_code(c.fg[a], fg_code(a), -1);
        make_code(c.bg[a], bg_code(a << 4), -1);
    }
    for (int a = 0; a < 256; a++)
        make_code(c.both[a], fg_code(a), bg_code(a));
    return c;
}();

// The SGR codes that take the terminal from s.attr to attr: both colours
// after the default, else only the one that changed; null if neither did.
const char* color_code(const sgr_state& s, int attr)
{
    int changed = s.attr < 0 ? 0xFF : s.attr ^ attr;
    if (!changed)
        return nullptr;
    if ((changed & 0x0F) && (changed & 0xF0))
        return codes.both[attr];
    return changed & 0x0F ? codes.fg[attr & 0x0F] : codes.bg[attr >> 4];
}

// Writes those codes at out (room for 12), none if colour is off; returns
// how many bytes they took.
int put_color(char* out, sgr_state& s, int attr)
{
    if (!s.mode.color)
        return 0;
    attr &= 0xFF;
    const char* code = color_code(s, attr);
    s.attr = attr;
    if (!code)
        return 0;
    std::memcpy(out, code, 12);
    return code[11];
}

// Writes n cells at out (room for n * sgr_cell_room bytes); returns how
// many bytes they took.
int put_cells(char* out, sgr_state& s, const tsym cells[], int n)
{
    int k = 0;
    for (int i = 0; i < n; i++) {
        k += put_color(out + k, s, cells[i].attr);
        k += put_glyph(out + k, s.mode.utf8, static_cast<unsigned char>(cells[i].sym));
    }
    // After the last column the cursor is unknown: terminals leave a wrap
    // pending there.
    bool known = s.x >= 0 && s.x + n < screenw;
    s.x = known ? s.x + n : -1;
    s.y = known ? s.y : -1;
    return k;
}

// What each glyph's bytes weigh, in each form (in a cast or not, UTF-8 or
// not): each glyph written once and weighed.
struct tglyph_costs {
    uint8_t of[2][2][256];
};

const tglyph_costs glyph_costs = [] {
    tglyph_costs c{};
    for (int cast = 0; cast < 2; cast++)
        for (int utf8 = 0; utf8 < 2; utf8++) {
            sgr_mode mode{true, utf8 == 1};
            mode.cast = cast == 1;
            const sgr_state s = sgr_start(mode);
            for (int g = 0; g < 256; g++) {
                char bytes[4];
                int n = put_glyph(bytes, utf8 == 1, static_cast<unsigned char>(g));
                c.of[cast][utf8][g] = static_cast<uint8_t>(sgr_cost(s, bytes, static_cast<size_t>(n)));
            }
        }
    return c;
}();

}  // namespace

sgr_state sgr_start(sgr_mode mode)
{
    return sgr_state{mode, -1, -1, -1};
}

void sgr_glyph(std::string& out, bool utf8, unsigned char g)
{
    char bytes[4];
    out.append(bytes, static_cast<size_t>(put_glyph(bytes, utf8, g)));
}

void sgr_reset(std::string& out, sgr_state& s)
{
    if (s.mode.color && s.attr >= 0)
        out += "\033[0m";
    s.attr = -1;
}

int sgr_goto_bytes(char* out, sgr_state& s, int x, int y)
{
    if (s.x == x && s.y == y)
        return 0;
    int n = 0;
    out[n++] = '\033';
    out[n++] = '[';
    n += sgr_number(out + n, y + 1);
    out[n++] = ';';
    n += sgr_number(out + n, x + 1);
    out[n++] = 'H';
    s.x = x;
    s.y = y;
    return n;
}

void sgr_goto(std::string& out, sgr_state& s, int x, int y)
{
    char code[sgr_move_room];
    out.append(code, static_cast<size_t>(sgr_goto_bytes(code, s, x, y)));
}

int sgr_cells_bytes(char* out, sgr_state& s, const tsym cells[], int n)
{
    return put_cells(out, s, cells, n);
}

void sgr_put_cells(std::string& out, sgr_state& s, const tsym cells[], int n)
{
    // Made on the stack and appended at once: a run's cells are most of
    // what is written.
    char bytes[screenw * sgr_cell_room];
    for (int done = 0; done < n;) {
        int piece = n - done < screenw ? n - done : screenw;
        out.append(bytes, static_cast<size_t>(put_cells(bytes, s, cells + done, piece)));
        done += piece;
    }
}

int sgr_cells_cost(const sgr_state& s, const tsym cells[], int n, int limit)
{
    const uint8_t* glyphs = glyph_costs.of[s.mode.cast][s.mode.utf8];
    sgr_state t = s;
    int cost = 0;
    for (int i = 0; i < n && cost < limit; i++) {
        if (t.mode.color) {
            int attr = cells[i].attr & 0xFF;
            if (const char* code = color_code(t, attr))
                cost += code[t.mode.cast ? 10 : 11];
            t.attr = attr;
        }
        cost += glyphs[static_cast<unsigned char>(cells[i].sym)];
    }
    return cost;
}

std::string sgr_page(const tsym cells[][screenw], sgr_mode mode)
{
    std::string out;
    out.reserve(screenh * (screenw * 4 + 8));
    sgr_state s = sgr_start(mode);
    for (int y = 0; y < screenh; y++) {
        sgr_put_cells(out, s, cells[y], screenw);
        sgr_reset(out, s);
        out += '\n';
    }
    return out;
}
