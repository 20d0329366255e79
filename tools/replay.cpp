// dweller-replay: runs the whole program on the virtual backend from a key
// script, with no real sleeping, and prints how it ended with the screen.
//
//   dweller-replay SCRIPT [--until MS] [--trace] [--write-files] [--cast OUT [--title TEXT]]
//                  [--gif OUT [--from MS] [--to MS]] [--idle-limit S]
//
// SCRIPT: a key script (script.h).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cast.h"
#include "cmdline.h"
#include "colors.h"
#include "disk.h"
#include "dump.h"
#if DWELLER_GIF
#include "gif.h"
#include "gif_lzw.h"
#endif
#include "menu.h"
#include "overlay.h"
#include "runner.h"
#include "screen.h"
#include "script.h"
#include "shown.h"
#include "virtual.h"

// One record: the head line and the screen, in one write from a buffer kept
// from record to record.
static void print_screen(const char* head)
{
    static std::string out;
    out.assign(head);
    screen_append_text(out);
    screen_append_attrs(out);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

static void trace_sleep(long long clock, int ms)
{
    char head[64];
    std::snprintf(head, sizeof head, "@%lld sleep %d\n", clock, ms);
    print_screen(head);
}

// A file written as the run goes (the cast, the GIF), put in place at the end.
struct toutput {
    disk_stream* file;
    int error;  // of the first write that failed; nothing is written after it
};

// Hands what a writer has made (out) to the file once there is enough of it
// to write, or all of it.
static void output_write(toutput& o, std::string& out, bool all)
{
    if (out.size() < (1 << 16) && !all)
        return;
    if (!o.error)
        o.error = disk_stream_write(o.file, out.data(), out.size());
    out.clear();
}

// Puts the file at path in place, or leaves the old one after a write that
// failed; 0, or 1 after saying why.
static int output_finish(toutput& o, const char* path)
{
    int code = o.error;
    if (code)
        disk_stream_abandon(o.file);
    else
        code = disk_stream_finish(o.file);
    if (!code)
        return 0;
    std::fprintf(stderr, "dweller-replay: cannot write %s: %s\n", shown(path).c_str(), result_text(code));
    return 1;
}

// --cast: the screen at every point where the real program presents it,
// written to the file as it is made.
static struct {
    cast_writer writer;
    unsigned version;  // of the screen last looked at
    toutput output;
} cast;

static void cast_present(long long clock)
{
    if (cast.writer.started && screen.version == cast.version)
        return;
    cast.version = screen.version;
    cast_frame(cast.writer, clock, screen.cells, screen.cursor, screen.cursor_visible);
    output_write(cast.output, cast.writer.out, false);
}

#if DWELLER_GIF
// --gif: the screen at every point where the real program presents it and
// changes what is shown, drawn as dweller-page draws a page as PNG, written
// to the file as the frames are made.
static struct {
    tfont font;
    gif_writer writer;
    gif_lzw encoder;
    unsigned version;  // of the screen last looked at
    bool looked;       // at any screen yet
    toutput output;
} gif;

static void gif_present(long long clock)
{
    if (gif.looked && screen.version == gif.version)
        return;
    gif.looked = true;
    gif.version = screen.version;
    if (gif_screen(gif.writer, clock, screen.cells)) {
        gif_lzw_frame(gif.encoder, gif.writer.frame);
        output_write(gif.output, gif.encoder.out, false);
    }
}
#endif

// A seconds_number as a JSON number of the same value: the digits as given,
// less the leading zeros that JSON does not allow ("007" is 7, "00.5" 0.5).
static const char* json_seconds(const char* text)
{
    while (text[0] == '0' && text[1] >= '0' && text[1] <= '9')
        text++;
    return text;
}

// A number of seconds for idle_time_limit: digits, at most one point, not 0.
static bool seconds_number(const char* text)
{
    int digits = 0, points = 0, nonzero = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '.')
            points++;
        else if (*p >= '0' && *p <= '9')
            digits++, nonzero += *p != '0';
        else
            return false;
    }
    return digits > 0 && digits <= 12 && points <= 1 && nonzero > 0 && text[0] != '.' && text[std::strlen(text) - 1] != '.';
}

// The script, read as the run needs its keys, so that a run holds only the
// keys it has read ahead, whatever the length of the script.
static struct {
    const char* path;
    std::FILE* file;
    tscript_reader reader;
    tscript_error error;
    bool failed;        // a line that is not a key, found during the run
    bool cut_said;      // the warning about a cut recording is out
} script;

static void say_error(const tscript_error& error)
{
    std::fprintf(stderr, "dweller-replay: %s\n", script_error_text(script.path, error).c_str());
}

static void say_if_cut(bool cut)
{
    if (!cut || script.cut_said)
        return;
    script.cut_said = true;
    std::fprintf(stderr, "dweller-replay: %s\n", script_cut_text(script.path).c_str());
}

// The keys-out hook of the run: the script's next key.
static void read_key(bool)
{
    vt_key key;
    int got = script_next(script.reader, &key, &script.error);
    if (got == result_ok) {
        vt_add_key(key);
    } else if (got != result_end) {
        script.failed = true;
        vt_stop();
    }
}

// Opens the script; 0, or the exit status after saying why. A file is read
// through once first, in constant memory, so that a malformed one is refused
// before the run prints anything; a pipe is only read as the run goes.
static int open_script(const char* path)
{
    script.path = path;
    script.file = std::fopen(path, "rb");
    if (!script.file) {
        say_error(tscript_error{0, std::strerror(errno ? errno : EIO)});
        return 2;
    }
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) {
        tscript_error error;
        bool cut;
        if (script_check(script.file, &error, &cut) != result_ok) {
            say_error(error);
            return 2;
        }
        say_if_cut(cut);
    }
    script_open(script.reader, script.file);
    return 0;
}

namespace {

enum {
    opt_until,
    opt_trace,
    opt_write_files,
    opt_cast,
    opt_title,
    opt_gif,
    opt_from,
    opt_to,
    opt_idle_limit,
    opt_help,
    opt_version,
};

const cmd_option options[] = {
    {"--until", "MS", "end the run at a sleep or key wait from MS virtual ms on (3600000)"},
    {"--trace", nullptr, "print the screen at every sleep too"},
    {"--write-files", nullptr, "let the editor's saves write the files (kept in memory otherwise)"},
    {"--cast", "OUT", "write the run's screens to OUT as an asciicast (version 2)"},
    {"--title", "TEXT", "the cast's title (the script's file name)"},
#if DWELLER_GIF
    {"--gif", "OUT", "write the run's screens to OUT as an animated GIF"},
#else
    {"--gif", "OUT", "not in this dweller-replay, which writes no GIFs"},
#endif
    {"--from", "MS", "the GIF's part of the run: from the screen shown at MS virtual ms"},
    {"--to", "MS", "and up to MS (the run's end)"},
    {"--idle-limit", "S", "shorten longer pauses to S seconds: the GIF's, and the cast's players"},
    {"--help", nullptr, "show this help and exit"},
    {"--version", nullptr, "show the version and exit"},
};

const cmd_program program = {
    "dweller-replay",
    "dweller-replay SCRIPT [--until MS] [--trace] [--write-files] [--cast OUT [--title TEXT]]\n"
    "                      [--gif OUT [--from MS] [--to MS]] [--idle-limit S]",
    "Runs dweller, from the menu on, on a virtual 80 x 25 console in the current\n"
    "directory, from a key script, and prints how the run ended and the screen.",
    options,
    sizeof options / sizeof options[0],
    "script:\n"
    "  lines \"MS CODE\": the virtual time in milliseconds (never decreasing) and a\n"
    "  key code 0..255; blank lines and lines starting with # are skipped\n"
    "\n"
    "output:\n"
    "  \"@CLOCK end REASON\" (exit N, keys or until), then the screen: 25 lines of\n"
    "  text and 25 lines of hex attributes; with --trace also \"@CLOCK sleep MS\"\n"
    "  and the screen at every sleep\n"
    "\n"
    "files:\n"
    "  read from the current directory; the editor's saves are kept in memory,\n"
    "  where later loads in the run see them, and change no file unless\n"
    "  --write-files is given\n"
    "\n"
    "cast:\n"
    "  an asciicast version 2 file of 80 x 25: one event wherever dweller would\n"
    "  show the screen (a sleep, a wait for a key), with what changed since the\n"
    "  last, timed by the virtual clock; asciinema and its web player play it\n"
#if DWELLER_GIF
    "\n"
    "gif:\n"
    "  an animated GIF of 640 x 400 pixels, played over and over: a frame\n"
    "  wherever dweller would show the screen and it looks different, drawn as\n"
    "  dweller-page draws a page as PNG (the same console font, cells of 8 x 16)\n"
    "  with the 16 colours, each frame holding only what changed; timed by the\n"
    "  virtual clock to the GIF's hundredths of a second, each frame within 5 ms\n"
    "  of its screen, with no drift. A screen shown for less than 20 ms is drawn\n"
    "  with the next one (browsers would hold it for 100 ms). --from and --to\n"
    "  write the part of the run between them; the last frame lasts to --to or\n"
    "  the run's end\n"
#endif
    ,
};

}  // namespace

#if DWELLER_GIF
// Opens the GIF before the run, drawn with the built-in font as
// dweller-page draws; 0, or the exit status after saying why.
static int gif_open(const char* path, const tgif_part& part)
{
    gif.font = font_vga();
    if (int code = disk_stream_open(path, &gif.output.file)) {
        std::fprintf(stderr, "dweller-replay: cannot write %s: %s\n", shown(path).c_str(), result_text(code));
        return 2;
    }
    gif_start(gif.writer, gif.font, part);
    gif_lzw_start(gif.encoder, gif.writer.width, gif.writer.height, color_rgb);
    return 0;
}

// The last frame at the run's end, and the file put in place; 0, or the
// exit status after saying why.
static int gif_close(const char* path, const tgif_part& part)
{
    gif_present(vt_clock());
    while (gif_end(gif.writer, vt_clock()))
        gif_lzw_frame(gif.encoder, gif.writer.frame);
    if (gif.writer.frames == 0) {
        disk_stream_abandon(gif.output.file);
        std::fprintf(stderr, "dweller-replay: --from %lld is not before the run's end at %lld ms: no GIF written\n",
                     part.from, vt_clock());
        return 2;
    }
    gif_lzw_end(gif.encoder);
    output_write(gif.output, gif.encoder.out, true);
    return output_finish(gif.output, path);
}
#endif

// The present hook of the run: the cast's and the GIF's.
static void present(long long clock)
{
    if (cast.output.file)
        cast_present(clock);
#if DWELLER_GIF
    if (gif.output.file)
        gif_present(clock);
#endif
}

// A number of seconds as seconds_number takes it, in whole milliseconds
// (rounded to the nearest).
static long long seconds_ms(const char* text)
{
    long long ms = 0;
    int decimals = -1;  // digits after the point so far
    for (const char* p = text; *p; p++) {
        if (*p == '.') {
            decimals = 0;
            continue;
        }
        if (decimals == 3) {
            ms += *p >= '5';
            break;
        }
        ms = ms * 10 + (*p - '0');
        if (decimals >= 0)
            decimals++;
    }
    for (int d = decimals < 0 ? 0 : decimals; d < 3; d++)
        ms *= 10;
    return ms;
}

int main(int argc, char** argv)
{
    const char* script_path = nullptr;
    long long until = 3600000;
    bool trace = false;
    bool write_files = false;
    const char* cast_path = nullptr;
    const char* title = nullptr;
    const char* idle_limit = nullptr;
    const char* idle_text = nullptr;
    const char* gif_path = nullptr;
    // The GIF's part of the run, and its pauses' bound (ms; -1 for none).
    long long from = 0, to = -1, idle_ms = -1;
    bool part_given = false;
    cmd_line line = {&program, argc, argv};
    for (int option; (option = cmd_next(line)) != cmd_end;) {
        switch (option) {
        case opt_until:
            if (!whole_number(line.value, &until))
                return cmd_refuse(program, "--until needs a whole number of milliseconds, not %s",
                                  shown(line.value, true).c_str());
            break;
        case opt_trace:
            trace = true;
            break;
        case opt_write_files:
            write_files = true;
            break;
        case opt_cast:
            cast_path = line.value;
            break;
        case opt_title:
            title = line.value;
            break;
        case opt_gif:
            gif_path = line.value;
            break;
        case opt_from:
        case opt_to:
            if (!whole_number(line.value, option == opt_from ? &from : &to))
                return cmd_refuse(program, "%s needs a whole number of milliseconds, not %s",
                                  option == opt_from ? "--from" : "--to", shown(line.value, true).c_str());
            part_given = true;
            break;
        case opt_idle_limit:
            if (!seconds_number(line.value))
                return cmd_refuse(program, "--idle-limit needs a number of seconds above 0, not %s",
                                  shown(line.value, true).c_str());
            idle_text = line.value;
            idle_limit = json_seconds(line.value);
            idle_ms = seconds_ms(line.value);
            break;
        case opt_help:
            return cmd_help(program);
        case opt_version:
            return cmd_version(program);
        case cmd_operand:
            if (script_path)
                return cmd_refuse(program, "one script only: %s is one too many", shown(line.value, true).c_str());
            script_path = line.value;
            break;
        default:
            return 2;
        }
    }
    if (!script_path)
        return cmd_refuse(program, "no script given");
    if (!cast_path && title)
        return cmd_refuse(program, "--title is for --cast");
    if (!cast_path && !gif_path && idle_limit)
        return cmd_refuse(program, "--idle-limit is for --cast and --gif");
    if (!gif_path && part_given)
        return cmd_refuse(program, "--from and --to are for --gif");
    if (to >= 0 && to <= from)
        return cmd_refuse(program, "--to needs a time after --from's %lld ms, not %lld", from, to);
    if (gif_path && idle_ms == 0)
        return cmd_refuse(program, "--idle-limit needs at least a millisecond (0.001) for --gif, not %s",
                          shown(idle_text, true).c_str());
#if !DWELLER_GIF
    if (gif_path)
        return cmd_refuse(program, "this dweller-replay writes no GIFs: %s", DWELLER_NO_GIF);
#endif
    if (int failed = open_script(script_path))
        return failed;

    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    run_start({}, until);
    vt_on_keys_out(read_key);
    // A recording may come from anyone: its saves change no file here unless
    // asked to, and later loads in the run still see them.
    vt_keep_saves(!write_files);
    vt_on_sleep(trace ? trace_sleep : nullptr);
    // The files are refused at once where they could never be written,
    // before the run; written as the run goes, and put in place at the end.
    if (cast_path) {
        if (int code = disk_stream_open(cast_path, &cast.output.file)) {
            std::fprintf(stderr, "dweller-replay: cannot write %s: %s\n", shown(cast_path).c_str(), result_text(code));
            return 2;
        }
        std::string name = title ? title : script_path;
        if (!title && name.find_last_of("/\\") != std::string::npos)
            name = name.substr(name.find_last_of("/\\") + 1);
        cast_start(cast.writer, name, idle_limit);
    }
#if DWELLER_GIF
    const tgif_part part = {from, to >= 0 ? to : gif_never, idle_ms >= 0 ? idle_ms : gif_never};
    if (gif_path)
        if (int failed = gif_open(gif_path, part)) {
            if (cast.output.file)
                disk_stream_abandon(cast.output.file);
            return failed;
        }
#endif
    vt_on_present(cast_path || gif_path ? present : nullptr);
    std::string reason = run_end_text(run_to_end(main_menu));
    if (script.failed) {
        // No cast or GIF of a run cut off.
        if (cast.output.file)
            disk_stream_abandon(cast.output.file);
#if DWELLER_GIF
        if (gif.output.file)
            disk_stream_abandon(gif.output.file);
#endif
        std::fflush(stdout);
        say_error(script.error);
        return 2;
    }
    if (reason == "keys")
        say_if_cut(script_cut_short(script.reader));
    int status = 0;
    if (cast_path) {
        cast_present(vt_clock());
        output_write(cast.output, cast.writer.out, true);
        status = output_finish(cast.output, cast_path);
    }
#if DWELLER_GIF
    if (gif_path)
        if (int failed = gif_close(gif_path, part))
            status = std::max(status, failed);
#endif
    if (status)
        return status;
    char head[64];
    std::snprintf(head, sizeof head, "@%lld end %s\n", vt_clock(), reason.c_str());
    print_screen(head);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "dweller-replay: standard output: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}
