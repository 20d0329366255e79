// The native Windows console backend. The screen buffer stays the truth; it
// is presented in a console screen buffer of our own, like the terminal
// backend's alternate screen, with one block write of what changed whenever
// the program is about to block. Keys come from console input records, so
// Escape and the special keys arrive whole. The console is restored on every
// way out.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "cp437.h"
#include "keyqueue.h"
#include "keytable.h"
#include "screen.h"

static struct {
    bool started;  // set once, before the control handler can run
    bool open;     // cleared under the lock
    HANDLE in;
    HANDLE out;           // the console's own screen buffer, as we found it
    HANDLE own;           // ours, shown while the program runs; or out
    DWORD saved_mode;
    CONSOLE_CURSOR_INFO saved_cursor;
    WORD saved_attr;
    wchar_t saved_title[1024];
    bool title_used;
    CRITICAL_SECTION lock;  // between presenting and the control handler
    CHAR_INFO cells[screenh * screenw];
    tsym shown[screenh][screenw];
    bool full_redraw;
    unsigned presented;
    int shown_cursor;
    CONSOLE_CURSOR_INFO shown_cursor_info;
    char shown_title[256];
    char view_title[256];  // the watcher's, shown instead of the program's
} con;

// --- restoring -------------------------------------------------------------------

static void win32_close()
{
    if (!con.started)
        return;
    EnterCriticalSection(&con.lock);
    if (con.open) {
        con.open = false;
        if (con.own != con.out) {
            SetConsoleActiveScreenBuffer(con.out);
            CloseHandle(con.own);
        }
        SetConsoleCursorInfo(con.out, &con.saved_cursor);
        SetConsoleTextAttribute(con.out, con.saved_attr);
        SetConsoleMode(con.in, con.saved_mode);
        if (con.title_used)
            SetConsoleTitleW(con.saved_title);
    }
    LeaveCriticalSection(&con.lock);
}

// Runs on a thread of its own. Closing the window ends the process as soon
// as this returns, so the console is given back here, under the lock that
// keeps a present from running at the same time.
static BOOL WINAPI on_ctrl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        EnterCriticalSection(&con.lock);
        win32_close();
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    return FALSE;
}

// A crash: the console back first, then the system's own handling of it.
static LONG WINAPI on_crash(EXCEPTION_POINTERS*)
{
    win32_close();
    return EXCEPTION_CONTINUE_SEARCH;
}

// --- keys -------------------------------------------------------------------------

// One table, like a console's own: virtual key -> prefix and code.
static const struct {
    WORD vk;
    int prefix;
    int code;
} key_table[] = {
    {VK_UP, key_extended, key_up},
    {VK_DOWN, key_extended, key_down},
    {VK_LEFT, key_extended, key_left},
    {VK_RIGHT, key_extended, key_right},
    {VK_HOME, key_extended, key_home},
    {VK_END, key_extended, key_end},
    {VK_PRIOR, key_extended, key_page_up},
    {VK_NEXT, key_extended, key_page_down},
    {VK_INSERT, key_extended, key_insert},
    {VK_DELETE, key_extended, key_delete},
    {VK_F1, key_function, key_f1},
    {VK_F2, key_function, key_f1 + 1},
    {VK_F3, key_function, key_f1 + 2},
    {VK_F4, key_function, key_f1 + 3},
    {VK_F5, key_function, key_f1 + 4},
    {VK_F6, key_function, key_f1 + 5},
    {VK_F7, key_function, key_f1 + 6},
    {VK_F8, key_function, key_f1 + 7},
    {VK_F9, key_function, key_f1 + 8},
    {VK_F10, key_function, key_f1 + 9},
    {VK_F11, key_extended, key_f11},
    {VK_F12, key_extended, key_f12},
    // Single codes.
    {VK_ESCAPE, key_single, key_escape},
    {VK_RETURN, key_single, key_enter},
    {VK_BACK, key_single, key_backspace},
    {VK_TAB, key_single, key_tab},
};

// The console codes of one key record; returns how many were stored in out
// (0 for a key the program does not know).
static int record_codes(const KEY_EVENT_RECORD& k, int out[2])
{
    wchar_t c = k.uChar.UnicodeChar;
    // A character typed as Alt and digits on the keypad comes with the
    // release of Alt.
    if (!k.bKeyDown && !(k.wVirtualKeyCode == VK_MENU && c != 0))
        return 0;
    if (k.bKeyDown)
        for (const auto& t : key_table) {
            if (t.vk != k.wVirtualKeyCode)
                continue;
            return key_codes(t.prefix, t.code, out);
        }
    if (c == 0)
        return 0;
    // ASCII as it comes (Ctrl-A is 1, as the console gives it); any other
    // character only as a glyph that is no control code, as everywhere.
    int code = c < 128 ? c : key_typed(c);
    if (code < 0)
        return 0;
    out[0] = code;
    return 1;
}

static void queue_record(const INPUT_RECORD& r)
{
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT)
        con.full_redraw = true;
    if (r.EventType != KEY_EVENT)
        return;
    int codes[2];
    int n = record_codes(r.Event.KeyEvent, codes);
    // A held key comes as one record with a count; what does not fit waits
    // no longer than the console itself would have kept it.
    for (int i = 0; n > 0 && i < r.Event.KeyEvent.wRepeatCount; i++)
        if (!key_push(codes, n))
            return;
}

// The console's input is gone for good: nobody is left to play or to save for.
[[noreturn]] static void input_lost()
{
    win32_close();
    std::exit(1);
}

// Translates a batch of the input records waiting, never blocking.
static bool win32_decode()
{
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(con.in, &waiting))
        input_lost();
    if (waiting == 0)
        return false;
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (!ReadConsoleInputW(con.in, records, waiting < 16 ? waiting : 16, &got))
        input_lost();
    for (DWORD i = 0; i < got; i++)
        queue_record(records[i]);
    return true;
}

static bool win32_key_there(bool)
{
    return queue_there(win32_decode);
}

static long long win32_wait(int timeout_ms)
{
    LARGE_INTEGER start, end, rate;
    QueryPerformanceCounter(&start);
    DWORD waited = WaitForSingleObject(con.in, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&rate);
    long long ticks = end.QuadPart - start.QuadPart;
    if (waited == WAIT_FAILED)
        input_lost();
    return ticks / rate.QuadPart * 1000000000LL + ticks % rate.QuadPart * 1000000000LL / rate.QuadPart;
}

// --- presenting the screen buffer ---------------------------------------------------

// The rectangle of cells that differ from what the console shows; false if none do.
static bool changed_rect(SMALL_RECT* r)
{
    *r = SMALL_RECT{screenw, screenh, -1, -1};
    for (int y = 0; y < screenh; y++)
        for (int x = 0; x < screenw; x++) {
            const tsym& c = screen.cells[y][x];
            if (!con.full_redraw && c.sym == con.shown[y][x].sym && c.attr == con.shown[y][x].attr)
                continue;
            if (x < r->Left) r->Left = static_cast<SHORT>(x);
            if (x > r->Right) r->Right = static_cast<SHORT>(x);
            if (y < r->Top) r->Top = static_cast<SHORT>(y);
            r->Bottom = static_cast<SHORT>(y);
        }
    return r->Right >= 0;
}

static void present_cells()
{
    SMALL_RECT r;
    if (!changed_rect(&r))
        return;
    for (int y = r.Top; y <= r.Bottom; y++)
        for (int x = r.Left; x <= r.Right; x++) {
            const tsym& c = screen.cells[y][x];
            CHAR_INFO& ci = con.cells[y * screenw + x];
            // Wide characters from our table show every glyph right, whatever
            // the console's code page.
            ci.Char.UnicodeChar = static_cast<WCHAR>(cp437_unicode[c.sym & 0xFF]);
            ci.Attributes = static_cast<WORD>(c.attr & 0xFF);
            con.shown[y][x] = c;
        }
    WriteConsoleOutputW(con.own, con.cells, COORD{screenw, screenh}, COORD{r.Left, r.Top}, &r);
}

static void present_cursor()
{
    int cursor = screen_cursor_cell();
    if (con.full_redraw || cursor != con.shown_cursor) {
        SetConsoleCursorPosition(con.own, COORD{static_cast<SHORT>(cursor % screenw),
                                                static_cast<SHORT>(cursor / screenw)});
        con.shown_cursor = cursor;
    }
    // The console takes sizes of 1 to 100 percent only.
    int size = screen.cursor_size < 1 ? 1 : screen.cursor_size > 100 ? 100 : screen.cursor_size;
    CONSOLE_CURSOR_INFO info = {static_cast<DWORD>(size), screen.cursor_visible};
    if (con.full_redraw || info.dwSize != con.shown_cursor_info.dwSize ||
        info.bVisible != con.shown_cursor_info.bVisible) {
        SetConsoleCursorInfo(con.own, &info);
        con.shown_cursor_info = info;
    }
}

static void present_title()
{
    const char* shown = con.view_title[0] ? con.view_title : screen.title;
    if (std::strcmp(con.shown_title, shown) == 0)
        return;
    wchar_t title[sizeof con.view_title];
    size_t n = 0;
    for (; shown[n]; n++)
        title[n] = static_cast<wchar_t>(cp437_unicode[static_cast<unsigned char>(shown[n])]);
    title[n] = 0;
    SetConsoleTitleW(title);
    con.title_used = true;
    std::snprintf(con.shown_title, sizeof con.shown_title, "%s", shown);
}

static void win32_present()
{
    if (!con.full_redraw && screen.version == con.presented)
        return;
    EnterCriticalSection(&con.lock);
    if (con.open) {
        present_cells();
        present_cursor();
        present_title();
        con.presented = screen.version;
        con.full_redraw = false;
    }
    LeaveCriticalSection(&con.lock);
}

// --- start and end -------------------------------------------------------------------

static bool under_wine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A screen buffer of our own, at least 80 x 25 and as large as the window,
// so that the user's console comes back untouched; out if none can be made.
static HANDLE own_screen_buffer()
{
    HANDLE h = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return con.out;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(h, &info)) {
        SHORT w = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        SHORT ht = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        SetConsoleScreenBufferSize(h, COORD{w > screenw ? w : static_cast<SHORT>(screenw),
                                            ht > screenh ? ht : static_cast<SHORT>(screenh)});
    }
    if (!SetConsoleActiveScreenBuffer(h)) {
        CloseHandle(h);
        return con.out;
    }
    return h;
}

static int win32_open()
{
    con.in = GetStdHandle(STD_INPUT_HANDLE);
    con.out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD out_mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleMode(con.in, &con.saved_mode) || !GetConsoleMode(con.out, &out_mode) ||
        !GetConsoleScreenBufferInfo(con.out, &info)) {
        std::fputs("dweller: standard input and output must be a console\n", stderr);
        return 1;
    }
    con.saved_attr = info.wAttributes;
    GetConsoleCursorInfo(con.out, &con.saved_cursor);
    if (!GetConsoleTitleW(con.saved_title, sizeof con.saved_title / sizeof con.saved_title[0]))
        con.saved_title[0] = 0;

    InitializeCriticalSection(&con.lock);
    con.started = true;
    con.own = own_screen_buffer();
    con.open = true;
    std::atexit(win32_close);
    SetConsoleCtrlHandler(on_ctrl, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    // Key records only: no line editing or echo, Ctrl-C still to on_ctrl.
    SetConsoleMode(con.in, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
    if (under_wine()) {
        // Wine's console puts its terminal into raw input at the first read.
        char none;
        DWORD got;
        ReadFile(con.in, &none, 0, &got, nullptr);
    }
    screen_reset();
    con.full_redraw = true;
    return 0;
}

// --- time ---------------------------------------------------------------------------

static void win32_sleep(int ms)
{
    if (ms > 0)
        Sleep(static_cast<DWORD>(ms));
}

static long long win32_clock()
{
    return static_cast<long long>(GetTickCount64());
}

// --- the watcher's state ------------------------------------------------------------

// The console keeps its own screen buffer of the screen's 25 rows: the state
// line has no row of its own here, the title shows the state.
static void win32_watching(const char* title, const char*, long long, long long, double, bool, bool)
{
    std::snprintf(con.view_title, sizeof con.view_title, "%s", title);
    if (con.open)
        present_title();
}

const tbackend console_backend = {
    win32_open,
    win32_close,
    win32_present,
    win32_key_there,
    queue_take,
    win32_wait,
    win32_sleep,
    win32_clock,
    system_data_file,
    nullptr,  // stored: a file on the disk is where it lasts
    nullptr,  // signals: Ctrl-C and closing the window end the program from their own thread
    win32_watching,
    nullptr,  // watch_asked: a console has no such control
};
