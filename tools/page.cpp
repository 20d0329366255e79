// dweller-page: shows pages on a terminal, converts them to and from the
// formats of text-art editors, and tells what a file holds.
//
//   dweller-page show [--color=WHEN] [--from FMT] FILE...
//   dweller-page convert [--from FMT] [--to FMT] [options] IN OUT
//   dweller-page info [--from FMT] FILE
//
// The formats are those of the format table (table.h): page files through
// the editor's own reader and writer, pictures (PNG, JPEG) read as pages by
// the matcher, with the font that PNG output is drawn with. Every output file
// goes through the atomic replace, by the name as given. Errors name the
// file and the reason and end with status 2; what a conversion could not keep
// is said on standard error, and the conversion
// still succeeds.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "cmdline.h"
#include "colors.h"
#include "cp437.h"
#include "disk.h"
#include "font.h"
#include "formats.h"
#include "output.h"
#include "picture.h"
#include "platform.h"
#include "shown.h"
#include "table.h"
#include "utf8.h"
#include "wholefile.h"

namespace {

// Parses a command line and runs one of three commands over page or picture files. An input goes
// through the same steps in each command: its format is chosen, remains of a cut-off save are
// settled, the bytes are read, and then they are decoded into a tart. Showing prints that page,
// converting encodes it in memory before the output is touched, and info stops at the header when
// the input is a picture. Functions that can fail return an exit status after printing the reason,
// with 0 for success, so callers pass a non-zero result straight up. The font for pictures is
// loaded once and shared by the matcher and the PNG writer.
const char name[] = "dweller-page";
// 64 MiB, the limit read_input uses by default. Its message has the 64 written out, so the two
// change together.
constexpr size_t max_input = 64u << 20;
// Applies only when --from or the file's name already tells a picture. A file whose format has to
// be told from its bytes is read under max_input.
constexpr size_t max_picture_input = 256u << 20;

// The options table has no field for these values, so position is the only link: each must stand
// at the same place here as its entry there. An option added in the middle of one list goes in the
// middle of the other.
enum {
    opt_color,
    opt_from,
    opt_to,
    opt_title,
    opt_author,
    opt_group,
    opt_compress,
    opt_cell_width,
    opt_font,
    opt_plain,
    opt_fit,
    opt_background,
    opt_dither,
    opt_glyphs,
    opt_ice,
    opt_no_ice,
    opt_recover,
    opt_help,
    opt_version,
};

// A null second field marks an option that takes no value; parse handles those cases without
// looking at v.
const cmd_option options[] = {
    {"--color", "WHEN", "show: colours always, never or auto (the default)"},
    {"--from", "FMT", "the input's format, whatever its name says"},
    {"--to", "FMT", "the output's format, whatever its name says"},
    {"--title", "TEXT", "ans: the SAUCE title (35 characters at most)"},
    {"--author", "TEXT", "ans: the SAUCE author (20 at most)"},
    {"--group", "TEXT", "ans: the SAUCE group (20 at most)"},
    {"--compress", nullptr, "xb: write the compressed form"},
    {"--cell-width", "N", "png: cells 8 (the default) or 9 pixels wide, as on the VGA"},
    {"--font", "FILE", "png, pictures: the PSF console font to draw and match with"},
    {"--plain", nullptr, "txt: glyphs only, no colour codes"},
    {"--fit", nullptr, "pictures: whole and in proportion, not stretched over the page"},
    {"--background", "COLOUR", "pictures: under what is transparent, #RRGGBB or 0..15 (black)"},
    {"--dither", "HOW", "pictures: none, ordered or diffusion (the default)"},
    {"--glyphs", "SET", "pictures: blocks, shades or all (the default)"},
    {"--ice", nullptr, "pictures: backgrounds of all 16 colours (the default)"},
    {"--no-ice", nullptr, "pictures: backgrounds of the first 8 colours only"},
    {"--recover", "WHICH", "a file an earlier save cut off midway: its old or new contents put back"},
    {"--help", nullptr, "show this help and exit"},
    {"--version", nullptr, "show the version and exit"},
};

// The last field stays null because the format list is built only for --help: parse copies this
// struct and sets the field in the copy.
const cmd_program program = {
    name,
    "dweller-page show [--color=WHEN] [--from FMT] FILE...\n"
    "       dweller-page convert [--from FMT] [--to FMT] [OPTIONS] IN OUT\n"
    "       dweller-page info [--from FMT] FILE",
    "Shows pages (25 rows of 80 cells of code page 437 glyphs and colours) on a\n"
    "terminal, converts them between the formats of text-art editors, makes\n"
    "pages of pictures, and tells what a file holds.",
    options,
    sizeof options / sizeof options[0],
    nullptr,  // the formats from their table, and the rest (help_more)
};

const char help_rest[] =
    "A picture read becomes the page that looks most like it: stretched over\n"
    "the page's 640 x 400 pixels (with --fit, whole and in proportion), each cell\n"
    "a glyph of the font and two colours. The font is the one PNG output draws\n"
    "with (--font), so a page made from a picture and written as PNG looks as\n"
    "close to the picture as the page can.\n"
    "\n"
    "--color=auto shows colours when standard output is a terminal and NO_COLOR\n"
    "is not set. Outside a UTF-8 locale, show prints close ASCII characters.\n"
    "\n"
    "exit status: 0 on success, 2 on a wrong command line or a file that cannot be\n"
    "read or written\n";

// The names of the formats, "scr, ans, ...", for messages.
std::string format_names()
{
    std::string names;
    for (int i = 0; i < format_count; i++)
        names += (i ? ", " : "") + std::string(format_table[i].name);
    return names;
}

// The help's text after the options: the formats, then help_rest.
const char* help_more()
{
    // Static because the returned pointer must stay valid after the call. The text is put together
    // on the first call and reused after that.
    static std::string more;
    if (more.empty()) {
        more = "formats (from a file name's extension, or --from and --to):\n";
        for (int i = 0; i < format_count; i++) {
            const tformat& f = format_table[i];
            // With both padded columns within their widths, the longest line is 54 characters: 2 +
            // 5 + 1 + 33 + 1 + 11 and the newline. A longer description is not cut by the %-33s;
            // snprintf cuts the whole line at 95, and its newline goes too.
            char line[96];
            // A format that has no reader is listed as "write" without its writer being looked at,
            // so each table entry needs at least one of the two.
            std::snprintf(line, sizeof line, "  %-5s %-33s %s\n", f.name, f.about,
                          f.read && f.write ? "read, write" : f.read ? "read" : "write");
            more += line;
        }
        more += "\n";
        more += help_rest;
    }
    return more.c_str();
}

// The command line, taken apart.
struct toptions {
    // The first operand; the operands after it go into files, in order.
    std::string command;
    std::vector<std::string> files;
    std::string color = "auto";
    // Null means --from was not given. read_file then goes by the name, and after that by the
    // bytes.
    const tformat* from = nullptr;
    // Null means --to was not given, and convert goes by the output's name alone.
    const tformat* to = nullptr;
    std::string title, author, group, font;
    // Kept apart from the strings so that an empty --title still counts as given and is refused
    // for output other than .ans.
    bool has_sauce_text = false;
    bool compress = false;
    bool plain = false;
    // 0 means not given. convert relies on that to tell whether the option was used, and hands the
    // 0 on to the writer.
    int cell_width = 0;
    bool fit = false;
    uint32_t background = 0;
    // These are the defaults the help text promises: diffusion, all glyphs, and backgrounds of all
    // 16 colours. A change here needs one there.
    tmatch match = {dither_diffusion, glyphs_all, true};
    // Set by --fit, --background, --dither, --glyphs, --ice and --no-ice, even when the value
    // given is the default. --font does not set it, since PNG output uses the font too and convert
    // checks it separately.
    bool picture_options = false;  // any of the above given
    // Looking only is the default: a torn file is then reported and refused, and neither of its
    // contents is chosen for the user.
    int recover = sys_recover_look;
};

// Returns the exit status, so that a caller can report and leave in one statement. Messages go to
// standard error, which keeps them out of a page being printed on standard output.
int fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", name, message.c_str());
    return 2;
}

int usage_error(const std::string& message)
{
    // The message goes in as an argument, not as the format, because it can hold text from the
    // command line: a % in a file name must not be read as a conversion.
    return cmd_refuse(program, "%s", message.c_str());
}

// What a conversion could not keep of file (named as given).
void warn(const std::string& file, const std::string& message)
{
    // Leaves the exit status alone; a command that only warns still ends with 0.
    std::fprintf(stderr, "%s: %s: %s\n", name, shown(file).c_str(), message.c_str());
}

// A colour of --background: #RRGGBB, or a console colour's number.
bool colour_named(const std::string& v, uint32_t* rgb)
{
    // The digits are checked before stoul, which would accept a sign or leading spaces and throw
    // on other text. "#FF8000" gives 0xFF8000, red in the high byte.
    if (v.size() == 7 && v[0] == '#' && v.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        *rgb = static_cast<uint32_t>(std::stoul(v.substr(1), nullptr, 16));
        return true;
    }
    // Two digits at most keep stoi in range, and the test below 16 keeps the index inside the 16
    // console colours: "15" and "07" are taken, "16" is refused. On refusal *rgb keeps its old
    // value.
    if (!v.empty() && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos && std::stoi(v) < 16) {
        *rgb = color_rgb[std::stoi(v)];
        return true;
    }
    return false;
}

// Reads the command line into o; -1 to go on, or the exit status.
int parse(int argc, char** argv, toptions& o)
{
    cmd_line line = {&program, argc, argv};
    for (int option; (option = cmd_next(line)) != cmd_end;) {
        // An option without a value has a null pointer here, which a std::string cannot be made
        // from.
        std::string v = line.value ? line.value : "";
        switch (option) {
        case opt_color:
            if (v != "auto" && v != "always" && v != "never")
                return usage_error("--color takes auto, always or never, not " + shown(v, true));
            o.color = v;
            break;
        case opt_from:
        case opt_to: {
            const tformat* f = format_named(v);
            if (!f)
                return usage_error("unknown format " + shown(v, true) + " (" + format_names() + ")");
            (option == opt_from ? o.from : o.to) = f;
            break;
        }
        case opt_title: o.title = v, o.has_sauce_text = true; break;
        case opt_author: o.author = v, o.has_sauce_text = true; break;
        case opt_group: o.group = v, o.has_sauce_text = true; break;
        case opt_compress: o.compress = true; break;
        case opt_cell_width:
            if (v != "8" && v != "9")
                return usage_error("--cell-width takes 8 or 9, not " + shown(v, true));
            // v is "8" or "9" by now, so subtracting '0' gives the number itself.
            o.cell_width = v[0] - '0';
            break;
        case opt_font: o.font = v; break;
        case opt_plain: o.plain = true; break;
        case opt_fit: o.fit = o.picture_options = true; break;
        case opt_background:
            if (!colour_named(v, &o.background))
                return usage_error("--background takes #RRGGBB or a console colour 0..15, not " + shown(v, true));
            o.picture_options = true;
            break;
        case opt_dither:
            if (v != "none" && v != "ordered" && v != "diffusion")
                return usage_error("--dither takes none, ordered or diffusion, not " + shown(v, true));
            o.match.dither = v == "none" ? dither_none : v == "ordered" ? dither_ordered : dither_diffusion;
            o.picture_options = true;
            break;
        case opt_glyphs:
            if (v != "blocks" && v != "shades" && v != "all")
                return usage_error("--glyphs takes blocks, shades or all, not " + shown(v, true));
            o.match.glyphs = v == "blocks" ? glyphs_blocks : v == "shades" ? glyphs_shades : glyphs_all;
            o.picture_options = true;
            break;
        case opt_ice:
        // Both options write the same field, so the later of the two on the command line wins.
        case opt_no_ice: o.match.ice = option == opt_ice, o.picture_options = true; break;
        case opt_recover:
            if (v != "old" && v != "new")
                return usage_error("--recover takes old or new, not " + shown(v, true));
            o.recover = v == "old" ? sys_recover_old : sys_recover_new;
            break;
        case opt_help: {
            // A copy, since program is const. Help and version return at once, so arguments after
            // them are not looked at.
            cmd_program with_formats = program;
            with_formats.more = help_more();
            return cmd_help(with_formats);
        }
        case opt_version: return cmd_version(program);
        case cmd_operand:
            // The command is the first operand wherever it stands among the options: in "--plain
            // convert a.scr b.txt" it is convert, and the two names become files.
            if (o.command.empty())
                o.command = v;
            else
                o.files.push_back(v);
            break;
        default: return 2;
        }
    }
    // Not 0, because 0 is itself an exit status, that of --help for one. main goes on only when
    // the result is negative.
    return -1;
}

// Reads the whole of path, at most limit bytes, into data; false with the
// reason in *error.
bool read_input(const std::string& path, std::string& data, std::string* error, size_t limit = max_input)
{
    int code = read_whole(path, limit, data);
    // The limit itself tells which message fits. For max_picture_input the shift by 20 turns bytes
    // back into MiB, giving 256.
    if (code == result_too_large)
        *error = limit == max_input ? "too large for a page (more than 64 MiB)"
                                    : "too large for a picture (more than " + std::to_string(limit >> 20) + " MiB)";
    else if (code != 0)
        *error = result_text(code);
    return code == 0;
}

// Says what an earlier save of file that was cut off left, and with
// --recover settles it so; 0, or the exit status when the file is left torn.
// Journals that are not the user's own, or not this file's, are said and left.
int settle(const toptions& o, const std::string& file)
{
    std::vector<disk_ignored> ignored;
    int found = disk_recover_named(file, o.recover, &ignored);
    for (const disk_ignored& i : ignored)
        warn(file, "the journal " + shown(i.path) + " is ignored and left as it is: " + i.why);
    // The hint is added only when --recover was not given; someone who has just used the option
    // does not need to be told of it.
    const char* removed = o.recover == sys_recover_look ? " (--recover=old removes its journal)" : "";
    // A result with no case here, such as sys_recover_ignored, has nothing more to be said and
    // ends in 0: the file is then read as it stands.
    switch (found) {
    case sys_recover_undone:
        warn(file, std::string("an earlier save of it was cut off before it changed the file, which is as it was") +
                       removed);
        break;
    case sys_recover_finished:
        warn(file, std::string("an earlier save of it was cut off after it had written the whole file, which "
                               "stays") +
                       removed);
        break;
    case sys_recover_torn:
        // Reached when no choice was made. Going on would read a mixture of two pages as if it
        // were one.
        return fail(shown(file) + ": an earlier save of it was cut off midway, leaving part of its old contents "
                                  "and part of the new; --recover=old puts the old back, --recover=new the new");
    case sys_recover_restored:
        warn(file, "an earlier save of it was cut off midway; its old contents are put back");
        break;
    case sys_recover_completed:
        warn(file, "an earlier save of it was cut off midway; its new contents are put in");
        break;
    case sys_recover_failed:
        return fail(shown(file) + ": an earlier save of it was cut off midway, and the contents chosen could not "
                                  "be put back");
    }
    return 0;
}

// Reads file path into data and tells its format; 0, or the exit status
// after saying why.
int read_file(const toptions& o, const std::string& path, std::string& data, const tformat** format)
{
    // --from beats the name. f may still be null here, and is then told from the bytes once they
    // are read.
    const tformat* f = o.from ? o.from : format_of_name(path);
    // Refused before settle, so that --recover does not rewrite a file that this command could not
    // go on to read.
    if (f && !f->read)
        return fail(shown(path) + ": " + f->title + " files cannot be read, only written");
    // Must come before the reading, since settling may put other contents into the file.
    if (int rc = settle(o, path))
        return rc;
    std::string error;
    if (!read_input(path, data, &error, f && f->picture ? max_picture_input : max_input))
        return fail(shown(path) + ": " + error);
    // The bytes are asked last, so they never overrule a format given by --from or told by the
    // name.
    if (!f)
        f = format_sniffed(data);
    if (!f)
        return fail(shown(path) + ": cannot tell its format from its name; give it with --from");
    *format = f;
    return 0;
}

// Declared early because decode needs it; it is defined with the parts of convert, which uses it
// for PNG output.
int picture_font(const toptions& o, const std::string& out, tfont& font);

// The page of data, file path's bytes in format f, into art; 0, or the exit
// status after saying why.
int decode(const toptions& o, const std::string& path, const std::string& data, const tformat* f, tart& art)
{
    tformat_options options{};
    // options.font points at this, so it has to live until the reader has returned.
    tfont font;
    if (f->picture) {
        if (int rc = picture_font(o, path, font))
            return rc;
        options.font = &font;
        options.background = o.background;
        options.fit = o.fit;
        options.match = o.match;
    }
    if (f->read(data, options, art) != result_ok)
        return fail(shown(path) + ": " + art.error);
    // A short page is not an error. A page has 80 x 25 = 2000 cells, so a file holding 1200 of
    // them is reported, with 800 filled in, and is still used.
    if (f == format_named("scr") && art.held < screenw * screenh)
        std::fprintf(stderr, "%s: %s holds %d of the page's 2,000 cells; the rest are glyph 49, attribute 7\n",
                     name, shown(path).c_str(), art.held);
    for (const std::string& w : art.warnings)
        warn(path, w);
    if (art.cut_rows > 0)
        warn(path, std::to_string(art.cut_rows) + (art.cut_rows == 1 ? " row" : " rows") +
                       " below the page's 25 were cut");
    if (art.cut_columns > 0)
        warn(path, std::to_string(art.cut_columns) + (art.cut_columns == 1 ? " column" : " columns") +
                       " right of the page's 80 were cut");
    return 0;
}

// Reads the page of file path into art; 0, or the exit status after saying why.
int load(const toptions& o, const std::string& path, tart& art, const tformat** format)
{
    std::string data;
    // info calls these two steps itself, because it stops between them for a picture.
    if (int rc = read_file(o, path, data, format))
        return rc;
    return decode(o, path, data, *format, art);
}

// --- show ------------------------------------------------------------------------

int show(const toptions& o)
{
    if (o.files.empty())
        return usage_error("show needs a file");
    bool color = o.color == "always";
    if (o.color == "auto") {
        // A NO_COLOR that is set but empty does not turn colours off. Neither it nor the terminal
        // is asked about when --color is always or never.
        const char* no_color = std::getenv("NO_COLOR");
        color = out_is_terminal() && !(no_color && *no_color);
    }
    sgr_mode mode{color, out_utf8()};
    int status = 0;
    for (const std::string& path : o.files) {
        tart art;
        const tformat* format;
        if (int rc = load(o, path, art, &format)) {
            // A file that fails does not keep the others from being shown. Later successes leave
            // status as it is, so the program still ends with the failure.
            status = rc;
            continue;
        }
        std::string out = page_show(art.page, mode);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // Output is buffered, so a full disk or a closed pipe may show only now. If a file has already
    // failed, its status is returned and this error is not printed.
    if (std::fflush(stdout) != 0 && status == 0)
        return fail(std::string("standard output: ") + std::strerror(errno));
    return status;
}

// --- convert ---------------------------------------------------------------------

// A command-line text (UTF-8) as code page 437 bytes, cut to n.
std::string to_cp437(const std::string& path, const char* field, const std::string& text, size_t n)
{
    std::string out;
    int unknown = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // i moves on by the number of bytes utf8_char used, so each character gives one byte of
    // output: "Café" is five bytes in UTF-8 and four here.
    for (size_t i = 0; i < text.size();) {
        char32_t u;
        i += utf8_char(bytes, text.size(), i, &u);
        int g = u == ' ' ? 32 : cp437_from_unicode(u);
        // Characters whose glyphs sit on control codes are turned away too: ← is glyph 27 and ⌂ is
        // glyph 127, so both become '?'.
        if (g < 32 || g == 127) {  // none, or a control code
            g = '?';
            unknown++;
        }
        out += static_cast<char>(g);
    }
    if (unknown > 0)
        warn(path, std::string("the ") + field + " has characters that code page 437 lacks; they became '?'");
    // Measured after the conversion, so n counts characters and not UTF-8 bytes, and the cut
    // cannot split a character.
    if (out.size() > n) {
        warn(path, std::string("the ") + field + " is cut to its " + std::to_string(n) + " characters");
        out.resize(n);
    }
    return out;
}

// The font for pictures: --font, with the built-in VGA font filling in the
// glyphs it lacks (where it is 8 x 16), or the built-in font alone; loaded
// once, for the matcher and the PNG writer alike. 0, or the exit status.
int picture_font(const toptions& o, const std::string& out, tfont& font)
{
    // Both last for the whole run, so the font file is read once and its lacking glyphs are
    // reported once, under the name passed by the first call that succeeds.
    static tfont loaded;
    static bool done = false;
    if (done) {
        font = loaded;
        return 0;
    }
    const bool given = !o.font.empty();
    if (given) {
        std::string error;
        // done stays false on failure, so show tries again, and complains again, for each picture
        // it is given.
        if (font_load(o.font, font, &error) != result_ok)
            return fail(shown(o.font) + ": " + error);
    }
    font_defaults(font, given);
    // Asked after font_defaults, so glyphs that were filled in from the built-in font are not
    // reported.
    std::string lacking = font_lacking(font);
    if (!lacking.empty())
        warn(out, lacking);
    loaded = font;
    done = true;
    return 0;
}

void warn_wide(const std::string& out, int wide)
{
    // The low 8 bits of 300, for example, are 44.
    if (wide > 0)
        warn(out, std::to_string(wide) + (wide == 1 ? " attribute" : " attributes") +
                      " outside 0..255 written as the low 8 bits");
}

// Whether two names stand for one file (hard links, symbolic links, /dev/stdout too).
bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // stat follows symbolic links, and device and inode together identify a file. If either name
    // cannot be looked up the answer is no, which is the usual case of an output that does not
    // exist yet.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int convert(const toptions& o)
{
    if (o.files.size() != 2)
        return usage_error("convert needs an input and an output file");
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];
    // Checked before the input is read or settled, since writing the output would replace the very
    // file being converted.
    if (same_file(in, out))
        return fail(shown(out) + ": is the same file as the input " + shown(in) + "; nothing is written");
    const tformat* to = o.to ? o.to : format_of_name(out);
    if (!to)
        return usage_error("cannot tell the format to write from the name " + shown(out) + "; give it with --to");
    if (!to->write)
        return usage_error(std::string(to->title) + " files can be read, not written");
    const tformat* named_in = o.from ? o.from : format_of_name(in);
    // Only --from and the name are considered, as nothing has been read yet.
    bool picture_in = named_in && named_in->picture;
    // From here on, an option that would have no effect is refused instead of ignored. The checks
    // stand before load, so a wrong command line ends before --recover can change the input.
    if (o.has_sauce_text && to != format_named("ans"))
        return usage_error("--title, --author and --group are for .ans output");
    if (o.compress && to != format_named("xb"))
        return usage_error("--compress is for .xb output");
    if (o.cell_width && to != format_named("png"))
        return usage_error("--cell-width is for .png output");
    if (!o.font.empty() && to != format_named("png") && !picture_in)
        return usage_error("--font is for .png output and picture input");
    // Refused only when the input's name tells a format. With a name that tells none, the bytes
    // decide later in read_file, so the options are let through.
    if (o.picture_options && !picture_in && format_of_name(in))
        return usage_error("--fit, --background, --dither, --glyphs and --ice are for picture input (.png, .jpg)");
    if (o.plain && to != format_named("txt"))
        return usage_error("--plain is for .txt output");

    tart art;
    const tformat* from;
    if (int rc = load(o, in, art, &from))
        return rc;

    tformat_options options{};
    tfont font;
    // Converted for .ans alone, so that warnings about characters cut or replaced appear only
    // where the texts are used. The lengths are those the help gives: 35, 20 and 20.
    if (to == format_named("ans")) {
        options.title = to_cp437(out, "title", o.title, 35);
        options.author = to_cp437(out, "author", o.author, 20);
        options.group = to_cp437(out, "group", o.group, 20);
    }
    if (to == format_named("png")) {
        // When the input was a picture this gives back the font it was matched with, which keeps
        // the PNG close to the picture.
        if (int rc = picture_font(o, out, font))
            return rc;
        options.font = &font;
    }
    // The title is the name without its folders: "art/page.scr" gives "page.scr", and a name
    // without a slash is used whole.
    size_t slash = in.find_last_of('/');
    options.html_title = slash == std::string::npos ? in : in.substr(slash + 1);
    options.compress = o.compress;
    options.plain = o.plain;
    options.cell_width = o.cell_width;
    std::string bytes;
    twritten written{};
    // The whole output is built in memory first, so a page the writer refuses leaves an existing
    // output file untouched.
    if (to->write(art.page, options, bytes, written) != result_ok)
        return fail(shown(out) + ": " + written.why);
    if (written.blanked > 0)
        warn(out, std::to_string(written.blanked) + (written.blanked == 1 ? " glyph" : " glyphs") +
                      " that ANSI art cannot hold (7, 8, 9, 10, 13, 26, 27) written as blanks; .xb and .bin keep them");
    int wide = written.wide_attrs;
    warn_wide(out, wide);
    // Only a page file is rewritten in place, and journaled (disk.h).
    bool page = to == format_named("scr");
    // A non-zero code is the reason for the failure. When it is result_terminal, the message
    // points to show, the command made for terminals.
    if (int code = disk_write_output_named(out, bytes.data(), static_cast<int>(bytes.size()), page))
        return fail(shown(out) + ": cannot write: " + result_text(code) +
                    (code == result_terminal ? " (show shows a page there)" : ""));
    return 0;
}

// --- info ------------------------------------------------------------------------

// A SAUCE text, code page 437 bytes, as glyphs (never control codes).
std::string glyphs_shown(const char* cp437, bool utf8)
{
    std::string s;
    // The text ends at its first zero byte. The cast keeps bytes above 127 positive where char is
    // signed: 0xB0 must be glyph 176, not -80.
    for (const char* p = cp437; *p; p++)
        sgr_glyph(s, utf8, static_cast<unsigned char>(*p));
    return s;
}

int info(const toptions& o)
{
    if (o.files.size() != 1)
        return usage_error("info needs one file");
    // A picture is described as it is, not as the page it would make: its
    // header alone is read.
    std::string data;
    const tformat* format;
    if (int rc = read_file(o, o.files[0], data, &format))
        return rc;
    // Returns before decode, so no font is loaded and no matching is done just to tell the size.
    if (format->picture) {
        tpicture picture;
        std::string error;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
        // Any picture format other than PNG is taken for JPEG here; a third one in the format
        // table needs its own branch.
        int read = format == format_named("png") ? png_read_size(bytes, data.size(), picture, &error)
                                                 : jpeg_read_size(bytes, data.size(), picture, &error);
        if (read != result_ok)
            return fail(shown(o.files[0]) + ": " + error);
        std::printf("%s: %s, %d x %d pixels\n", shown(o.files[0]).c_str(), format->title, picture.width,
                    picture.height);
        return std::fflush(stdout) != 0 ? fail(std::string("standard output: ") + std::strerror(errno)) : 0;
    }
    tart art;
    if (int rc = decode(o, o.files[0], data, format, art))
        return rc;
    bool utf8 = out_utf8();
    std::printf("%s: %s, %d x %d\n", shown(o.files[0]).c_str(), format->title, art.width,
                art.height);
    const tsauce& s = art.sauce;
    if (s.present) {
        std::printf("SAUCE:\n");
        std::printf("  title:   %s\n", glyphs_shown(s.title, utf8).c_str());
        std::printf("  author:  %s\n", glyphs_shown(s.author, utf8).c_str());
        std::printf("  group:   %s\n", glyphs_shown(s.group, utf8).c_str());
        std::printf("  date:    %s\n", glyphs_shown(s.date, utf8).c_str());
        // These two are the numbers recorded in the SAUCE record; the size printed on the first
        // line comes from art and may differ.
        std::printf("  width:   %d\n", s.tinfo[0]);
        std::printf("  height:  %d\n", s.tinfo[1]);
        std::printf("  font:    %s\n", glyphs_shown(s.font, utf8).c_str());
        // The number is printed whole, so bits without a note of their own can still be seen.
        std::string flags = std::to_string(s.flags);
        if (s.flags & sauce_ice)
            flags += " (iCE colours: bright backgrounds)";
        std::printf("  flags:   %s\n", flags.c_str());
    }
    // ferror also catches a printf that failed earlier, when the last flush itself succeeds. errno
    // may be 0 by then, so EIO stands in to give the message a reason.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    toptions o;
    // parse has already printed what was needed, be it the help or an error; only its status is
    // passed on.
    if (int rc = parse(argc, argv, o); rc >= 0)
        return rc;
    if (o.command == "show")
        return show(o);
    if (o.command == "convert")
        return convert(o);
    if (o.command == "info")
        return info(o);
    // Told apart from an unknown command so that the message does not quote an empty name.
    if (o.command.empty())
        return usage_error("no command given (show, convert or info)");
    return usage_error("unknown command " + shown(o.command, true) + " (show, convert or info)");
}
