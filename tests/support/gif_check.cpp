// Checks an animated GIF of dweller-replay --gif against the screens of the
// same run, as dweller-replay prints them (--trace, --until): giflib decodes
// the GIF, and every screen is drawn as dweller-page draws a page as PNG.
//
//   gif_check GIF RECORDS [--idle-limit MS] [--from MS] [--to MS] [--end-png PNG]
//
// RECORDS holds records "@CLOCK KIND ...", each with its 25 lines of text
// and 25 of attributes, in the order of their clocks, and the run's "end"
// record last; they must have a record wherever the picture changes (a
// game's are its sleeps). Checked: the GIF's form (640 x 400, the 16
// colours, played over and over, each frame drawn over the last); a frame
// for each change of the picture and no other, showing the record's
// screen pixel for pixel and starting within 10 ms of its time in the GIF
// (its clock from --from on, each pause cut to the idle limit); the GIF's
// length the part's; with --end-png, the last frame that PNG's picture.
// --bin writes the last record's screen as a BIN page.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colors.h"
#include "cp437.h"
#include "font.h"
#include "picture.h"
#include "utf8.h"

namespace {

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    std::exit(1);
}

struct trecord {
    long long clock;
    std::string kind;
    tpage page;
};

std::vector<trecord> read_records(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(std::string("cannot read ") + path);
    std::vector<trecord> records;
    std::string head;
    while (std::getline(in, head)) {
        if (head.empty())
            continue;
        trecord r;
        std::istringstream words(head);
        char at;
        if (!(words >> at >> r.clock >> r.kind) || at != '@')
            fail("not a record: " + head);
        std::string line;
        for (int y = 0; y < screenh; y++) {
            std::getline(in, line);
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
            int x = 0;
            for (size_t i = 0; i < line.size() && x < screenw; x++) {
                char32_t u;
                i += utf8_char(bytes, line.size(), i, &u);
                const int g = u == ' ' ? 32 : cp437_from_unicode(u);
                if (g < 0)
                    fail("@" + std::to_string(r.clock) + ": a character of no glyph in row " + std::to_string(y));
                r.page[y][x].sym = static_cast<uint8_t>(g);
            }
            if (x != screenw)
                fail("@" + std::to_string(r.clock) + ": row " + std::to_string(y) + " is not 80 cells");
        }
        for (int y = 0; y < screenh; y++) {
            std::getline(in, line);
            if (line.size() != 4 * screenw)
                fail("@" + std::to_string(r.clock) + ": attribute row " + std::to_string(y) + " is not 80 cells");
            for (int x = 0; x < screenw; x++)
                r.page[y][x].attr = static_cast<int32_t>(std::stol(line.substr(4 * x, 4), nullptr, 16));
        }
        records.push_back(r);
    }
    if (records.empty() || records.back().kind != "end")
        fail("the records do not end with the run's end");
    return records;
}

// The GIF, a frame at a time.
struct tgif {
    GifFileType* file;
    std::vector<unsigned char> picture;  // colour indices, as drawn so far
    long long start;                     // of the frame drawn last, in ms
    long long delay;                     // its delay, in ms
    int frames;
    bool loops;
};

void open_gif(tgif& g, const char* path)
{
    int error = 0;
    g.file = DGifOpenFileName(path, &error);
    if (!g.file)
        fail(std::string(path) + ": " + GifErrorString(error));
    if (g.file->SWidth != 640 || g.file->SHeight != 400)
        fail("the GIF is " + std::to_string(g.file->SWidth) + " x " + std::to_string(g.file->SHeight));
    const ColorMapObject* map = g.file->SColorMap;
    if (!map || map->ColorCount != 16)
        fail("the GIF's colours are not the 16 of a console");
    for (int c = 0; c < 16; c++)
        if (static_cast<uint32_t>(map->Colors[c].Red << 16 | map->Colors[c].Green << 8 | map->Colors[c].Blue) !=
            color_rgb[c])
            fail("colour " + std::to_string(c) + " of the GIF is not the console's");
    g.picture.assign(640 * 400, 0);
    g.start = 0;
    g.delay = 0;
    g.frames = 0;
    g.loops = false;
}

// The next frame drawn over the picture: false at the GIF's end.
bool next_frame(tgif& g)
{
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool controlled = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g.file, &type) != GIF_OK)
            fail(std::string("the GIF is damaged: ") + GifErrorString(g.file->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            if (DGifGetExtension(g.file, &code, &block) != GIF_OK)
                fail("a damaged extension");
            bool netscape = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                            std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                DGifExtensionToGCB(block[0], block + 1, &control);
                controlled = true;
            }
            while (block) {
                if (DGifGetExtensionNext(g.file, &block) != GIF_OK)
                    fail("a damaged extension");
                if (netscape && block && block[0] == 3 && block[1] == 1 && block[2] == 0 && block[3] == 0)
                    g.loops = true;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(g.file) != GIF_OK)
            fail("a damaged frame");
        const GifImageDesc& r = g.file->Image;
        if (!controlled || control.DisposalMode != DISPOSE_DO_NOT || r.ColorMap || r.Interlace)
            fail("frame " + std::to_string(g.frames) + " is not drawn over the one before in the global colours");
        if (r.Left < 0 || r.Top < 0 || r.Left + r.Width > 640 || r.Top + r.Height > 400)
            fail("frame " + std::to_string(g.frames) + " is outside the picture");
        std::vector<GifPixelType> line(static_cast<size_t>(r.Width));
        for (int y = 0; y < r.Height; y++) {
            if (DGifGetLine(g.file, line.data(), r.Width) != GIF_OK)
                fail("frame " + std::to_string(g.frames) + " is damaged");
            for (int x = 0; x < r.Width; x++)
                if (line[x] != control.TransparentColor)
                    g.picture[static_cast<size_t>(r.Top + y) * 640 + r.Left + x] = line[x];
        }
        g.start += g.delay;
        g.delay = 10LL * control.DelayTime;
        g.frames++;
        return true;
    }
}

struct toptions {
    long long idle = 1LL << 60;
    long long from = 0;
    long long to = 1LL << 60;
    const char* end_png = nullptr;
};

// The last frame against the PNG dweller-page drew of the last screen.
void check_png(const tgif& g, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tpicture picture;
    std::string error;
    if (png_read(reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0, picture, &error) != result_ok)
        fail(std::string(path) + ": " + error);
    if (picture.width != 640 || picture.height != 400)
        fail(std::string(path) + " is not 640 x 400");
    for (size_t i = 0; i < g.picture.size(); i++) {
        const uint32_t rgb = color_rgb[g.picture[i]];
        const unsigned char* p = &picture.rgb[3 * i];
        if (p[0] != (rgb >> 16 & 0xFF) || p[1] != (rgb >> 8 & 0xFF) || p[2] != (rgb & 0xFF))
            fail("the last frame differs from " + std::string(path) + " at pixel " + std::to_string(i));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail("usage: gif_check GIF RECORDS [--idle-limit MS] [--from MS] [--to MS] [--end-png PNG]\n"
             "       gif_check --bin RECORDS OUT");
    if (std::string(argv[1]) == "--bin" && argc == 4) {
        // The last screen of the records as a BIN page, for dweller-page.
        const std::vector<trecord> records = read_records(argv[2]);
        const tpage& page = records.back().page;
        std::ofstream out(argv[3], std::ios::binary);
        for (const auto& row : page)
            for (const tsym& c : row) {
                out.put(static_cast<char>(c.sym));
                out.put(static_cast<char>(c.attr));
            }
        return out ? 0 : 1;
    }
    toptions o;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--idle-limit")
            o.idle = std::atoll(argv[i + 1]);
        else if (name == "--from")
            o.from = std::atoll(argv[i + 1]);
        else if (name == "--to")
            o.to = std::atoll(argv[i + 1]);
        else if (name == "--end-png")
            o.end_png = argv[i + 1];
        else
            fail("unknown option " + name);
    }
    const tfont& font = font_vga();
    std::vector<trecord> records = read_records(argv[2]);
    const long long end = std::min(records.back().clock, o.to);

    // The changes of the picture in the part, each at its time in the GIF:
    // from --from on (the screen shown then first), each pause cut to the
    // idle limit.
    struct tchange {
        long long clock, at;
        std::vector<unsigned char> picture;
    };
    std::vector<tchange> changes;
    std::vector<unsigned char> now;
    long long last_change = 0;  // the run's time of the last change
    for (size_t i = 0; i < records.size(); i++) {
        const trecord& r = records[i];
        if (r.clock >= o.to)
            break;
        if (r.clock < o.from && i + 1 < records.size() && records[i + 1].clock <= o.from)
            continue;
        page_draw(r.page, font, font.width, now);
        const long long clock = std::max(r.clock, o.from);
        if (!changes.empty() && now == changes.back().picture)
            continue;
        const long long at = changes.empty() ? 0 : changes.back().at + std::min(clock - last_change, o.idle);
        last_change = clock;
        changes.push_back({r.clock, at, now});
    }
    if (changes.empty())
        fail("no screen in the part");
    const long long length = changes.back().at + std::min(end - last_change, o.idle);
    // A screen shown for less than 2 hundredths is no frame of its own: the
    // next draws it, and the frame before lasts until then (but the first
    // frame keeps the GIF's start).
    auto cs = [](long long ms) { return (ms + 5) / 10; };
    std::vector<tchange> frames;
    for (size_t i = 0; i < changes.size(); i++) {
        if (!frames.empty()) {
            const long long held = cs(changes[i].at) - cs(frames.back().at);
            if (held < 2 && !(frames.size() == 1 && held == 1)) {
                frames.back().clock = changes[i].clock;
                frames.back().picture = changes[i].picture;
                if (frames.size() > 1 || held == 0)
                    frames.back().at = changes[i].at;
                continue;
            }
        }
        frames.push_back(changes[i]);
    }
    // A frame that draws the screen before it again is none.
    for (size_t i = 1; i < frames.size(); i++)
        if (frames[i].picture == frames[i - 1].picture)
            frames.erase(frames.begin() + static_cast<long>(i--));

    tgif g;
    open_gif(g, argv[1]);
    for (const tchange& f : frames) {
        if (!next_frame(g))
            fail("@" + std::to_string(f.clock) + ": the GIF has no frame for this screen");
        if (g.picture != f.picture)
            fail("@" + std::to_string(f.clock) + ": frame " + std::to_string(g.frames - 1) +
                 " is not this screen's picture");
        if (std::llabs(g.start - f.at) > 10)
            fail("@" + std::to_string(f.clock) + ": frame " + std::to_string(g.frames - 1) + " starts at " +
                 std::to_string(g.start) + " ms of the GIF, not " + std::to_string(f.at));
    }
    const int compared = g.frames;
    const long long last_delay = g.delay;
    const long long last_start = g.start;
    std::vector<unsigned char> last = g.picture;
    if (next_frame(g))
        fail("the GIF has more frames than the run has screens: " + std::to_string(compared) + " were expected");
    if (!g.loops)
        fail("the GIF is not played over and over");
    if (std::llabs(last_start + last_delay - length) > 10)
        fail("the GIF lasts " + std::to_string(last_start + last_delay) + " ms, not " + std::to_string(length));
    g.picture = last;
    if (o.end_png)
        check_png(g, o.end_png);
    int code;
    DGifCloseFile(g.file, &code);
    std::printf("ok: %d frames, each its screen's picture; %lld ms\n", compared, length);
    return 0;
}
