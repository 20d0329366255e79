// The terminal backend, on ncursesw. The screen buffer stays the truth; curses
// only presents it, whenever the program is about to block, sending just what
// changed. Keys are read from the terminal as bytes and decoded by our own
// decoder (terminal_keys.cpp), as they come: at every look at the keys, in
// every wait and sleep and between the reads of a long load, into the key
// queue, so the terminal's input buffer never fills and its Ctrl-C and Ctrl-Z
// are never held behind a backlog. Signals only set a flag and wake the wait
// through a pipe; the work happens here in the main flow. The terminal is
// restored on every way out.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "colors.h"
#include "cp437.h"
#include "keyqueue.h"
#include "screen.h"
#include "shown.h"
#include "terminal_keys.h"
#include "terminal_type.h"

static struct {
    bool open;
    bool utf8;
    int color_mode;  // 16, 8 or 0 colours
    bool pair_ready[257];
    termios saved_tio;
    int wake[2];  // the self-pipe that signal handlers write to
    unsigned presented;
    bool full_redraw;
    char title_shown[256];
    char view_title[256];  // the watcher's, shown instead of the program's
    char view_line[256];   // the watcher's state line, on the row below the screen
    bool title_used;
    char title_start[32];  // the terminal's way to set its title, or empty
    char title_end[16];
    term_decoder keys;
    long long last_input_ms;  // when the last byte came, for the escape delay
    std::string clear_on_exit;  // for a terminal without an alternate screen
} term;

// How long a lone ESC waits for the rest of a sequence before it is Escape.
constexpr int escape_delay_ms = 25;

static volatile sig_atomic_t pending_signal[NSIG];

// Keeps the terminal's own title when ours is first shown, and brings it back.
static const char title_push[] = "\033[22;0t";
static const char title_pop[] = "\033[23;0t";

// --- signals -------------------------------------------------------------------

static void on_signal(int sig)
{
    int saved = errno;
    pending_signal[sig] = 1;
    char b = 0;
    ssize_t ignored = write(term.wake[1], &b, 1);
    (void)ignored;
    errno = saved;
}

// What the crash handler writes: keypad mode off, leave the alternate screen,
// show the cursor, plain attributes. Made once at the start, from terminfo.
static char crash_restore[128];
static size_t crash_restore_len;

static void restore_modes();

static void on_crash(int sig)
{
    restore_modes();
    ssize_t ignored = write(STDOUT_FILENO, crash_restore, crash_restore_len);
    if (term.title_used)
        ignored = write(STDOUT_FILENO, title_pop, sizeof title_pop - 1);
    (void)ignored;
    signal(sig, SIG_DFL);
    raise(sig);
}

static void catch_signal(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

static const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The signals whose handler is on_signal, held back while the terminal is
// given back, so that none cuts a write or a mode change short.
static sigset_t caught_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : quit_signals)
        sigaddset(&set, sig);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGWINCH);
    return set;
}

static void drain_wake_pipe()
{
    char buf[64];
    while (read(term.wake[0], buf, sizeof buf) > 0) {
    }
}

static void suspend()
{
    curs_set(1);
    endwin();
    // curses gives back the modes it found, which flow control off before it
    // started (start_curses) are not: the terminal's own come back instead.
    restore_modes();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Resumed: curses takes the terminal back at the next refresh.
    catch_signal(SIGTSTP, on_signal);
    term.full_redraw = true;
    term.title_shown[0] = 0;
}

static void take_resize()
{
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    term.full_redraw = true;
}

static void terminal_close();

// Ends the program as the quit signal sig would, once the terminal is back
// and what must be whole is (the recording).
[[noreturn]] static void quit(int sig)
{
    terminal_close();
    if (backend_on_quit)
        backend_on_quit();
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// Acts on the signals that arrived since the last look.
static void take_signals()
{
    drain_wake_pipe();
    for (int sig : quit_signals)
        if (pending_signal[sig])
            quit(sig);
    if (pending_signal[SIGTSTP]) {
        pending_signal[SIGTSTP] = 0;
        suspend();
    }
    if (pending_signal[SIGWINCH]) {
        pending_signal[SIGWINCH] = 0;
        take_resize();
    }
}

// Blocks until input, a signal or the timeout (-1: none); the ns it blocked.
static long long wait_input(int timeout_ms)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int n = poll(fds, 2, timeout_ms);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The terminal is gone: nobody is left to play or to save for.
        pending_signal[SIGHUP] = 1;
    }
    take_signals();
    return (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
}

// --- reading the terminal -------------------------------------------------------

static long long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The escape delay left before a pending sequence is ended; -1 if none is.
static int escape_delay_left()
{
    if (!term_decode_pending(term.keys))
        return -1;
    long long left = term.last_input_ms + escape_delay_ms - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Decodes what the terminal has sent so far into the key queue, never
// blocking; a code that does not fit the queue is dropped, but the decoder
// still sees its bytes, so what follows keeps its meaning. With no byte
// there, ends a pending sequence whose escape delay has passed. false if
// there was nothing to do. A few reads at most: a flood of input cannot hold
// the program here, and the next look takes the rest.
static bool take_input()
{
    unsigned char bytes[4096];
    int codes[term_codes_max];
    bool got_any = false;
    for (int reads = 0; reads < 16; reads++) {
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0)
            break;
        ssize_t got = (fd.revents & POLLIN) ? read(STDIN_FILENO, bytes, sizeof bytes) : 0;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            break;
        if (got <= 0) {
            pending_signal[SIGHUP] = 1;  // the terminal is gone
            take_signals();
        }
        for (ssize_t i = 0; i < got; i++)
            key_push(codes, term_decode_byte(term.keys, bytes[i], codes));
        term.last_input_ms = now_ms();
        got_any = true;
        if (got < static_cast<ssize_t>(sizeof bytes))
            break;
    }
    if (!got_any && escape_delay_left() == 0) {
        key_push(codes, term_decode_pause(term.keys, codes));
        got_any = true;
    }
    return got_any;
}

// Between the reads of a long load: the keys typed meanwhile are queued, and
// a quit signal ends the program.
static void take_input_and_signals()
{
    if (!term.open)
        return;
    take_input();
    take_signals();
}

// --- presenting the screen buffer -----------------------------------------------

static short terminal_color(int c)
{
    return static_cast<short>(color_terminal(c));
}

static attr_t cell_attributes(int attr, short* pair)
{
    int fg = attr & 0xF, bg = (attr >> 4) & 0xF;
    *pair = 0;
    if (term.color_mode == 16) {
        *pair = static_cast<short>(1 + (attr & 0xFF));
        if (!term.pair_ready[*pair]) {
            init_pair(*pair, terminal_color(fg), terminal_color(bg));
            term.pair_ready[*pair] = true;
        }
        return A_NORMAL;
    }
    if (term.color_mode == 8) {
        // 64 combinations in pairs 0..63: pair 0 is the terminal's default,
        // taken to be white on black (combination 7), so black on black
        // takes pair 7 instead.
        int combination = (bg & 7) * 8 + (fg & 7);
        *pair = static_cast<short>(combination == 7 ? 0 : combination == 0 ? 7 : combination);
        if (*pair != 0 && !term.pair_ready[*pair]) {
            init_pair(*pair, terminal_color(fg & 7), terminal_color(bg & 7));
            term.pair_ready[*pair] = true;
        }
        return (fg & 8) ? A_BOLD : A_NORMAL;  // how these terminals show bright text
    }
    return bg ? A_REVERSE : A_NORMAL;
}

// Line-drawing and a few symbol glyphs have curses characters that work
// without Unicode. Of the shades and blocks only the medium shade and the
// full block have one of their own: the others keep cp437_ascii's, so that
// none of them looks like another.
static chtype acs_glyph(unsigned char g)
{
    switch (g) {
    case 177: return ACS_CKBOARD;
    case 219: return ACS_BLOCK;
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 183: case 184: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 249: case 250: case 7: return ACS_BULLET;
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 242: return ACS_GEQUAL;
    case 243: return ACS_LEQUAL;
    case 227: return ACS_PI;
    case 156: return ACS_STERLING;
    case 24: return ACS_UARROW;
    case 25: return ACS_DARROW;
    case 26: return ACS_RARROW;
    case 27: return ACS_LARROW;
    default: return 0;
    }
}

static void draw_cell(int y, int x, const tsym& c)
{
    short pair;
    attr_t a = cell_attributes(c.attr, &pair);
    unsigned char g = static_cast<unsigned char>(c.sym);
    if (term.utf8) {
        wchar_t wc[2] = {static_cast<wchar_t>(cp437_unicode[g]), 0};
        cchar_t cc;
        setcchar(&cc, wc, a, pair, nullptr);
        mvwadd_wch(stdscr, y, x, &cc);
        return;
    }
    chtype ch = acs_glyph(g);
    if (!ch)
        ch = static_cast<unsigned char>(cp437_ascii[g]);
    mvwaddch(stdscr, y, x, ch | a | COLOR_PAIR(pair));
}

static std::string printable_title(const char* title)
{
    std::string s;
    for (const char* p = title; *p; p++) {
        unsigned char g = static_cast<unsigned char>(*p);
        if (term.utf8) {
            char u[4];
            s.append(u, cp437_utf8(g, u));
        } else {
            s += cp437_ascii[g];
        }
    }
    return s;
}

static void write_all(const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

static void present_title()
{
    const char* title = term.view_title[0] ? term.view_title : screen.title;
    if (!term.title_start[0] || std::strcmp(term.title_shown, title) == 0)
        return;
    if (!term.title_used) {
        write_all(title_push);  // keep the terminal's own title to restore
        term.title_used = true;
    }
    std::string seq = term.title_start;
    seq += printable_title(title);
    seq += term.title_end;
    write_all(seq);
    std::snprintf(term.title_shown, sizeof term.title_shown, "%s", title);
}

// The smallest terminal: a window one row short of the screen still shows
// all that matters (see view_top).
constexpr int min_rows = screenh - 1;

// Writes text from the top left, broken between words to fit the width.
static void show_wrapped(const char* text)
{
    int y = 0, x = 0;
    for (const char* p = text; *p && y < LINES;) {
        const char* end = std::strchr(p, ' ');
        int len = static_cast<int>(end ? end - p : static_cast<long>(std::strlen(p)));
        if (x > 0 && x + 1 + len > COLS) {
            y++;
            x = 0;
        } else if (x > 0) {
            x++;
        }
        if (y >= LINES)
            break;
        mvwaddnstr(stdscr, y, x, p, len);  // a word wider than the terminal wraps
        x += len;
        y += x / COLS;
        x %= COLS;
        p += len + (end ? 1 : 0);
    }
}

// While the terminal is too small, says so and waits; the program's clock
// stands still meanwhile.
static void wait_for_size()
{
    while (LINES < min_rows || COLS < screenw) {
        char notice[120];
        std::snprintf(notice, sizeof notice,
                      "dweller needs a terminal of at least %d x %d; this one is %d x %d. Ctrl-C quits.",
                      screenw, min_rows, COLS, LINES);
        curs_set(0);
        werase(stdscr);
        show_wrapped(notice);
        wrefresh(stdscr);
        // Only a signal can change the size: keys are read into the queue
        // and stay there meanwhile.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
        poll(fds, 2, escape_delay_left());
        take_input();
        take_signals();
        term.full_redraw = true;
    }
}

// The screen row shown on the terminal's first row. A terminal of 24 rows
// shows rows 0..23, and rows 1..24 while the cursor stands on row 24: what is
// typed or shown there (the editor's last row, "Loading...") is in view, and
// in the game the bottom wall is the row left out.
static int view_top()
{
    if (LINES >= screenh)
        return 0;
    return screen_cursor_cell() / screenw == screenh - 1 ? 1 : 0;
}

// The watcher's state line, on the row below the screen where there is one.
static void draw_view_line()
{
    if (LINES <= screenh)
        return;
    wmove(stdscr, screenh, 0);
    wclrtoeol(stdscr);
    waddnstr(stdscr, term.view_line, COLS);
}

static void terminal_present()
{
    take_signals();
    wait_for_size();
    if (!term.full_redraw && screen.version == term.presented) {
        present_title();
        return;
    }
    if (term.full_redraw) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    int top = view_top();
    int rows = LINES >= screenh ? screenh : min_rows;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < screenw; x++)
            draw_cell(y, x, screen.cells[top + y][x]);
    draw_view_line();
    int cursor = screen_cursor_cell();
    wmove(stdscr, cursor / screenw - top, cursor % screenw);
    curs_set(screen.cursor_visible ? 1 : 0);
    wnoutrefresh(stdscr);
    doupdate();
    present_title();
    term.presented = screen.version;
    term.full_redraw = false;
}

// --- start and end -------------------------------------------------------------

// A terminfo string as it is written straight to the terminal: without the
// delays ("$<50>", "$<2*/>") that only tputs acts on, which a terminal would
// show as text (vt100's clear and sgr0 have them).
static std::string terminfo_string(const char* cap)
{
    char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
        return "";
    std::string out;
    for (const char* p = s; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            bool digits = false;
            for (; (*q >= '0' && *q <= '9') || *q == '.'; q++)
                digits = digits || *q != '.';
            while (*q == '*' || *q == '/')
                q++;
            if (digits && *q == '>') {
                p = q + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

static void find_title_strings()
{
    std::string start = terminfo_string("tsl"), end = terminfo_string("fsl");
    const char* name = std::getenv("TERM");
    bool xterm_like = tigetflag(const_cast<char*>("XT")) > 0 ||
                      (name && (std::strncmp(name, "xterm", 5) == 0 || std::strncmp(name, "tmux", 4) == 0 ||
                                std::strncmp(name, "screen", 6) == 0));
    const char* s = start.c_str();
    const char* e = end.c_str();
    if (!*s && xterm_like) {
        s = "\033]2;";
        e = "\007";
    }
    if (!*e || std::strlen(s) >= sizeof term.title_start || std::strlen(e) >= sizeof term.title_end) {
        s = "";
        e = "";
    }
    std::snprintf(term.title_start, sizeof term.title_start, "%s", s);
    std::snprintf(term.title_end, sizeof term.title_end, "%s", e);
}

// Standard input and output must be the terminal; its settings are kept for
// every way out.
static bool find_terminal()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("dweller: standard input and output must be a terminal\n", stderr);
        return false;
    }
    std::setlocale(LC_ALL, "");
    term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    tcgetattr(STDIN_FILENO, &term.saved_tio);
    return true;
}

// The pipe that signal handlers write to, to wake a wait.
static bool open_wake_pipe()
{
    if (pipe(term.wake) != 0) {
        std::perror("dweller");
        return false;
    }
    for (int fd : term.wake) {
        fcntl(fd, F_SETFL, O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

// Ours before curses starts, so it installs none of its own.
static void catch_signals()
{
    for (int sig : quit_signals)
        catch_signal(sig, on_signal);
    catch_signal(SIGTSTP, on_signal);
    catch_signal(SIGWINCH, on_signal);
}

// Says that terminfo has no description of the terminal type in TERM, naming
// it, and where the descriptions of more terminals are.
static void say_unknown_type()
{
    const char* name = std::getenv("TERM");
    if (!name || !*name) {
        std::fprintf(stderr, "dweller: this terminal type is unknown (TERM is %s): set TERM to the terminal's type, "
                     "such as xterm-256color\n",
                     name ? "empty" : "not set");
        return;
    }
    std::fprintf(stderr,
                 "dweller: this terminal type is unknown (TERM=%s); the descriptions of more terminals "
                 "(kitty, alacritty, foot, ...) are in the package ncurses-term\n",
                 shown(name).c_str());
}

// The terminal type must be known and able to place the cursor; asked of
// terminfo before anything on the terminal changes.
static bool check_terminal_type()
{
    switch (term_type_check()) {
    case term_type_usable:
        return true;
    case term_type_unknown:
        say_unknown_type();
        return false;
    case term_type_cannot_place:
        break;
    }
    const char* name = std::getenv("TERM");
    std::fprintf(stderr, "dweller: this terminal (TERM=%s) cannot place the cursor\n", shown(name ? name : "").c_str());
    return false;
}

// Flow control off, as in other full-screen programs: Ctrl-S and Ctrl-Q are
// keys, never a frozen screen. Kept as curses' program mode, so that it
// comes back after a suspend; terminal_close restores the terminal's own setting.
static void flow_control_off()
{
    termios tio;
    if (tcgetattr(STDIN_FILENO, &tio) != 0)
        return;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &tio);
    def_prog_mode();
}

// Curses on the terminal, for output only: the keys are the terminal's bytes,
// read without echo and decoded by decode. From here on close gives the
// terminal back, at exit too.
static bool start_curses()
{
    // Before curses writes anything: a Ctrl-S typed before the program
    // started has stopped the terminal's output, and a first write would wait
    // for a Ctrl-Q for ever. Without flow control, output goes on; curses
    // takes these modes as the terminal's.
    termios tio = term.saved_tio;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &tio);
    tcflow(STDOUT_FILENO, TCOON);
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        tcsetattr(STDIN_FILENO, TCSANOW, &term.saved_tio);
        say_unknown_type();
        return false;
    }
    term.open = true;
    std::atexit(terminal_close);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the terminal's keypad mode; its keys are decoded here
    typeahead(-1);         // curses never looks at the input
    flow_control_off();
    return true;
}

// What a crash writes to give the terminal back, made now: the crash handler
// may not ask terminfo.
static void prepare_crash_restore()
{
    std::string restore = terminfo_string("rmkx");
    restore += terminfo_string("rmcup");
    restore += terminfo_string("cnorm");
    restore += terminfo_string("sgr0");
    if (terminfo_string("smcup").empty()) {
        // Without an alternate screen nothing else takes the menu away.
        term.clear_on_exit = terminfo_string("clear");
        restore += term.clear_on_exit;
    }
    crash_restore_len = restore.size() < sizeof crash_restore ? restore.size() : 0;
    std::memcpy(crash_restore, restore.data(), crash_restore_len);
    for (int sig : crash_signals)
        catch_signal(sig, on_crash);
}

// 16 colours in pairs of their own, else 8 (the Linux console, xterm,
// screen, rxvt, ansi) with bold for the bright ones, else none: reverse video
// for a background that is not black.
static void choose_colors()
{
    if (!has_colors())
        return;
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS >= 257)
        term.color_mode = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        term.color_mode = 8;
}

static int terminal_open()
{
    // The steps that fail say why on standard error; none of them leaves
    // anything that must be given back.
    if (!find_terminal() || !check_terminal_type() || !open_wake_pipe())
        return 1;
    catch_signals();
    if (!start_curses())
        return 1;
    prepare_crash_restore();
    choose_colors();
    find_title_strings();
    screen_reset();
    term.full_redraw = true;
    return 0;
}

static bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Sets the terminal's own modes back, and reads them again to see that they
// are: a call cut short by a signal is made again. Only calls that a signal
// handler may make (the crash handler's way out too).
static void restore_modes()
{
    for (int tries = 0; tries < 8; tries++) {
        if (tcsetattr(STDIN_FILENO, TCSANOW, &term.saved_tio) != 0 && errno != EINTR)
            return;  // the terminal is gone
        termios now;
        if (tcgetattr(STDIN_FILENO, &now) == 0 && same_modes(now, term.saved_tio))
            return;
    }
}

// The caught signals are held back until it is done, so that none of them
// cuts curses' last writes or the restore short (their handlers take them
// afterwards). Once the terminal is back, a locale that is not UTF-8 is
// said, with the way to the real glyphs.
static void terminal_close()
{
    if (!term.open)
        return;
    sigset_t caught = caught_signals(), before;
    sigprocmask(SIG_BLOCK, &caught, &before);
    term.open = false;
    if (term.title_used)
        write_all(title_pop);
    curs_set(1);
    endwin();
    write_all(term.clear_on_exit);
    restore_modes();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!term.utf8)
        std::fputs("dweller: the locale is not UTF-8, so the glyphs were shown as close ASCII characters; "
                   "a UTF-8 locale shows the real ones (LANG=C.UTF-8 works with nothing installed)\n",
                   stderr);
}

// --- the watcher's state -----------------------------------------------------

static void terminal_watching(const char* title, const char* line, long long, long long, double, bool, bool)
{
    std::snprintf(term.view_title, sizeof term.view_title, "%s", title);
    std::snprintf(term.view_line, sizeof term.view_line, "%s", line);
    if (!term.open)
        return;
    present_title();
    draw_view_line();
    int cursor = screen_cursor_cell();
    wmove(stdscr, cursor / screenw - view_top(), cursor % screenw);
    wnoutrefresh(stdscr);
    doupdate();
}

// --- keys and time -----------------------------------------------------------

static bool terminal_decode()
{
    take_signals();
    return take_input();
}

static bool terminal_key_there(bool)
{
    return queue_there(terminal_decode);
}

static long long terminal_wait(int timeout_ms)
{
    const int delay = escape_delay_left();
    return wait_input(timeout_ms < 0 ? delay : delay < 0 || timeout_ms < delay ? timeout_ms : delay);
}

// The sleep wakes for input too and takes it, and for the end of an escape
// delay, so keys are queued as they come and a lone Escape is one on time.
static void terminal_sleep(int ms)
{
    long long end = now_ms() + ms;
    for (long long left = ms; left > 0; left = end - now_ms()) {
        int escape = escape_delay_left();
        int timeout = escape >= 0 && escape < left ? escape : static_cast<int>(left);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0)
            continue;
        take_input();
        if (fds[1].revents) {
            take_signals();
            if (term.full_redraw)
                terminal_present();
        }
    }
}

const tbackend console_backend = {
    terminal_open,
    terminal_close,
    terminal_present,
    terminal_key_there,
    queue_take,
    terminal_wait,
    terminal_sleep,
    now_ms,
    system_data_file,
    nullptr,  // stored: a file on the disk is where it lasts
    take_input_and_signals,
    terminal_watching,
    nullptr,  // watch_asked: a terminal has no such control
};
