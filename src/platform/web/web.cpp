// The browser backend, on WebAssembly. The page (web/page.js) draws the
// screen buffer on a canvas and hands keydown events to web_key. Every
// blocking call suspends the program through ASYNCIFY: the browser gets its
// event loop back until a timer or a key wakes the program, so an idle wait
// costs nothing. The screen is presented whenever the program is about to
// block, as on a terminal.
//
// Page files live in the browser's storage (IndexedDB): the page copies them
// into the working directory at the start and writes them back after every
// save.
//
// The page's live region says the screen in words: it asks the program
// (web_speech) at its own pace, and the words are those of the describer main
// set (backend_speech), of the screen as last presented.
//
// The page starts the program with --record, so that each run is recorded
// from its start in memory for the page to offer as a download. Its Watch
// control puts a recording into memory and asks for it to be watched: the
// program runs in its fiber (fiber.h), and its next wait leaves that run for
// good; main takes the request (watch_asked), watches the recording and then
// starts the program afresh. The watcher's state goes to the page's own
// controls, which hand their commands to it as keys.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "fiber.h"
#include "keyqueue.h"
#include "platform.h"
#include "screen.h"
#include "web_keys.h"

// The working directory, kept in the browser's storage.
static const char storage_dir[] = "/pages";
// Where the program's own data files are built in. The opening page is
// copied from there into the storage the first time: from then on the stored
// one opens every game, and the editor may change it, as it may a terminal's
// working directory's.
static const char built_in_dir[] = "/built-in";

// A watcher that is behind shows frame after frame without waiting; the
// browser gets its turn at least this often all the same (at a present), to
// draw them and to take keys.
constexpr double turn_ms = 50;

static struct {
    bool open;
    char key_name[32];  // where the page writes the name of a key for web_key
    unsigned presented;
    bool ever_presented;
    char watch_path[512];  // where the page writes the path of a recording to watch
    bool watch_asked;
    bool watch_follows;    // and it is still being written
    bool watching;      // a recording is being watched: the page's seek bar is its
    double last_turn;   // when the browser last had its turn
    screen_state shown;  // the screen as last presented, which the page's words are of
    bool editing;        // the words last asked were of a page being edited
    bool speech_held;    // and they held a change back
} web;

// --- the page's side (page.js) -------------------------------------------------

// The page reads the screen buffer in the layout given here, and writes
// the buffers of a key's name and a recording's path no further than their
// sizes: it knows none of them itself.
EM_JS(void, page_start, (const char16_t* glyphs, int cols, int rows, int cell_bytes, int sym_at, int sym_bytes,
                         int attr_at, int attr_bytes, int title_bytes, int key_name_bytes, int watch_path_bytes), {
    Module.dweller.start(FS, glyphs, {
        cols: cols, rows: rows, cellBytes: cell_bytes, symAt: sym_at, symBytes: sym_bytes, attrAt: attr_at,
        attrBytes: attr_bytes, titleBytes: title_bytes, keyNameBytes: key_name_bytes, watchPathBytes: watch_path_bytes,
    });
});
EM_JS(void, page_ready, (), {
    Module.dweller.ready();
});
EM_JS(void, page_present, (const tsym* cells, const char* title, int cursor, int cursor_size, bool visible), {
    Module.dweller.present(cells, title, cursor, cursor_size, visible);
});
EM_ASYNC_JS(void, page_wait_key, (int ms), {
    const arrival = Module.dweller.keyArrival();
    await (ms < 0 ? arrival : Promise.race([arrival, new Promise(wake => setTimeout(wake, ms))]));
});
EM_ASYNC_JS(int, page_open_storage, (const char* dir), {
    return await Module.dweller.openStorage(UTF8ToString(dir));
});
// 0, or why the storage refused the save (1: it has no room, 2: it
// refused it otherwise or gave no answer).
EM_ASYNC_JS(int, page_save_storage, (), {
    return await Module.dweller.saveStorage();
});
EM_JS(void, page_ended, (), {
    Module.dweller.ended();
});
EM_JS(void, page_watch_starts, (), {
    Module.dweller.watchStarts();
});
EM_JS(void, page_watch_state, (const char* title, double shown, double total, double speed, bool paused, bool at_end), {
    Module.dweller.watchState(UTF8ToString(title), shown, total, speed, paused, at_end);
});

// --- keys ------------------------------------------------------------------------

// Where the page writes a key's name (UTF-8, zero-terminated) before web_key.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_name()
{
    return web.key_name;
}

// Called by the page for each keydown with the name it wrote to web_key_name:
// queues the key's codes and returns how many (0: the browser may have the
// key). Runs while the program is suspended, never in the middle of it.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(int mods)
{
    int codes[2];
    web.key_name[sizeof web.key_name - 1] = 0;
    int n = web_key_codes(web.key_name, mods, codes);
    key_push(codes, n);  // far ahead of the program, a key is dropped, still ours
    return n;
}

// --- the screen in words ------------------------------------------------------------

// Called by the page at its own pace (at most every 0.4 s, once the screen
// changed): what its live region says now of the screen as last presented,
// UTF-8, "" if nothing a listener must know changed. by_ear: the page's
// listener plays the game by ear. Runs while the program
// is suspended. The buffer itself may hold a newer screen than the one
// presented meanwhile (the watcher's seek), so the words are of the copy.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_speech(int by_ear)
{
    if (!backend_speech)
        return "";
    tspoken said = backend_speech(web.shown, by_ear != 0);
    web.editing = said.editing;
    web.speech_held = said.held;
    return said.words;
}

// Whether the words last asked held a change back: the page asks again a
// second later, whether or not the screen changes meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE int web_speech_held()
{
    return web.speech_held;
}

// Called by the page when its listener asks for the whole screen (a key of
// the page's own): all of it in words, UTF-8.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_describe()
{
    return backend_describe ? backend_describe(web.shown) : "";
}

// Whether the screen last said was of a page being edited, which leaving for
// a watched recording would lose: the page asks first.
extern "C" EMSCRIPTEN_KEEPALIVE int web_editing()
{
    return web.editing;
}

// --- watching ------------------------------------------------------------------

// Where the page writes the path of a recording (UTF-8, zero-terminated)
// before web_watch.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_watch_path()
{
    return web.watch_path;
}

// Called by the page once it has put a recording at the path it wrote: the
// program's next wait for a key or sleep ends it for the watching. follow:
// the page copies the file there as it grows (a recording still written).
extern "C" EMSCRIPTEN_KEEPALIVE void web_watch(int follow)
{
    web.watch_path[sizeof web.watch_path - 1] = 0;
    web.watch_asked = web.watch_path[0] != 0;
    web.watch_follows = follow != 0;
}

// The page's seek bar: a seek to ms of the recording watched. 0 if nothing
// is watched.
extern "C" EMSCRIPTEN_KEEPALIVE int web_seek(double ms)
{
    if (!web.watching)
        return 0;
    key_push_seek(static_cast<long long>(ms));
    return 1;
}

// The recording the page asked to watch, taken once.
static const char* web_watch_asked(bool* follow)
{
    if (!web.watch_asked)
        return nullptr;
    web.watch_asked = false;
    *follow = web.watch_follows;
    page_watch_starts();
    return web.watch_path;
}

// After each wait: the browser had its turn, and a run of the program (in
// its fiber) is left for good once the page asks for a watch. The watcher's
// own waits, outside the fiber, see the request in watch_asked.
static void after_wait()
{
    web.last_turn = emscripten_get_now();
    if (web.watch_asked && fiber_inside())
        fiber_pause();
}

// --- presenting --------------------------------------------------------------------

static void web_present()
{
    if (!web.ever_presented || screen.version != web.presented) {
        page_present(&screen.cells[0][0], screen.title, screen.cursor, screen.cursor_size, screen.cursor_visible);
        web.shown = screen;
        web.presented = screen.version;
        web.ever_presented = true;
    }
    if (emscripten_get_now() - web.last_turn >= turn_ms) {
        emscripten_sleep(0);
        after_wait();
    }
}

// --- start and end -----------------------------------------------------------------

// Copies the built-in opening page into the storage the first time.
static void store_opening_page()
{
    if (sys_file_kind("1.scr") != sys_file_missing)
        return;
    char path[64];
    std::snprintf(path, sizeof path, "%s/1.scr", built_in_dir);
    int file = sys_open_file(path);
    if (file < 0)
        return;
    std::string page;
    char bytes[4096];
    int n;
    while ((n = sys_read_file(file, bytes, sizeof bytes)) > 0)
        page.append(bytes, static_cast<size_t>(n));
    sys_close_file(file);
    if (n == 0)
        sys_replace_file("1.scr", page.data(), static_cast<int>(page.size()));
}

static int web_open()
{
    // The runtime starts with a umask of 777, which would leave every page
    // file saved unreadable; this is the usual one.
    umask(022);
    screen_reset();
    page_start(cp437_unicode, screenw, screenh, sizeof(tsym), offsetof(tsym, sym), sizeof(tsym::sym),
               offsetof(tsym, attr), sizeof(tsym::attr), sizeof screen.title, sizeof web.key_name,
               sizeof web.watch_path);
    // Without the browser's storage (a private window may refuse it) the
    // program still runs; the page says that saved pages will not last.
    page_open_storage(storage_dir);
    if (chdir(storage_dir) != 0) {
        std::perror("dweller: /pages");
        return 1;
    }
    store_opening_page();
    web.open = true;
    page_ready();  // the page's controls may use the files now
    return 0;
}

static void web_close()
{
    if (!web.open)
        return;
    web.open = false;
    web_present();
    page_ended();
}

// --- keys and time -------------------------------------------------------------------

// Keys come in through web_key while the program waits: nothing to decode.
// A poll (key_waiting) therefore never gives the browser its turn; that is
// enough, since no loop of the program polls without sleeping in between.
static bool web_decode()
{
    return false;
}

static bool web_key_there(bool)
{
    return queue_there(web_decode);
}

// The program has presented the screen; the page wakes it on a key, or on a
// recording to watch.
static long long web_wait(int timeout_ms)
{
    double start = emscripten_get_now();
    page_wait_key(timeout_ms);
    long long waited = static_cast<long long>((emscripten_get_now() - start) * 1e6);
    after_wait();
    return waited;
}

static void web_sleep(int ms)
{
    emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms));
    after_wait();
}

static long long web_clock()
{
    return static_cast<long long>(emscripten_get_now());
}

// --- files -----------------------------------------------------------------------------

// A storage without room is a disk without room, so that the editor says
// why its save failed; the page has put the file as it was back.
static int web_stored()
{
    switch (page_save_storage()) {
    case 0: return 0;
    case 1: return ENOSPC;
    default: return EIO;
    }
}

// The program's own data files are built into it (for the watched runs of
// the virtual backend too).
const char* system_data_file(const char* name, char* out, int cap)
{
    int len = std::snprintf(out, static_cast<size_t>(cap), "%s/%s", built_in_dir, name);
    if (len < 0 || len >= cap || access(out, F_OK) != 0)
        return name;
    return out;
}

// --- the watcher's state ------------------------------------------------------------

// The page shows the numbers in its own controls, and the title as the tab's;
// it has no row for the line.
static void web_watching(const char* title, const char*, long long shown, long long total, double speed, bool paused,
                         bool at_end)
{
    web.watching = title[0] != 0;
    page_watch_state(title, static_cast<double>(shown), static_cast<double>(total), speed, paused, at_end);
}

const tbackend console_backend = {
    web_open,
    web_close,
    web_present,
    web_key_there,
    queue_take,
    web_wait,
    web_sleep,
    web_clock,
    system_data_file,
    web_stored,
    nullptr,  // signals: the page has none for the program
    web_watching,
    web_watch_asked,
};
