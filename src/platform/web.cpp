// The browser backend, on WebAssembly. The page (web/page.js) draws the
// screen buffer on a canvas and hands keydown events to web_key. Every
// blocking call of the platform layer suspends the program through ASYNCIFY:
// the browser gets its event loop back until a timer or a key wakes the
// program, so an idle wait costs nothing. The screen is presented whenever
// the program is about to block, as on a terminal.
//
// Page files live in the browser's storage (IndexedDB): the page copies them
// into the working directory at the start and writes them back after every
// save.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "keyqueue.h"
#include "platform.h"
#include "screen.h"
#include "view.h"
#include "virtual.h"
#include "web_keys.h"

// The working directory, kept in the browser's storage.
static const char storage_dir[] = "/pages";
// Where the program's own data files are built in. The opening page is
// copied from there into the storage the first time: from then on the stored
// one opens every game, and the editor may change it, as it may a terminal's
// working directory's.
static const char built_in_dir[] = "/built-in";

static struct {
    bool open;
    char key_name[32];  // where the page writes the name of a key for web_key
    unsigned presented;
    bool ever_presented;
    char view_title[256];  // the watcher's, shown instead of the program's (view.h)
} web;

// --- the page's side (page.js) -------------------------------------------------

EM_JS(void, page_start, (const char16_t* glyphs), {
    Module.dweller.start(FS, glyphs);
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
EM_ASYNC_JS(int, page_save_storage, (), {
    return await Module.dweller.saveStorage();
});
EM_JS(void, page_ended, (), {
    Module.dweller.ended();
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

// --- presenting --------------------------------------------------------------------

void screen_present()
{
    if (web.ever_presented && screen.version == web.presented)
        return;
    page_present(&screen.cells[0][0], web.view_title[0] ? web.view_title : screen.title, screen.cursor,
                 screen.cursor_size, screen.cursor_visible);
    web.presented = screen.version;
    web.ever_presented = true;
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

int con_open()
{
    // The runtime starts with a umask of 777, which would leave every page
    // file saved unreadable; this is the usual one.
    umask(022);
    screen_reset();
    page_start(cp437_unicode);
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

void con_close()
{
    if (!web.open)
        return;
    web.open = false;
    screen_present();
    page_ended();
}

// --- blocking calls ------------------------------------------------------------------

// Keys come in through web_key while the program waits: nothing to decode.
// A poll (key_waiting) therefore never gives the browser its turn; that is
// enough, since no loop of the program polls without sleeping in between.
bool input_decode()
{
    return false;
}

// key_read has presented the screen; the page wakes the program on a key.
void input_wait(int timeout_ms)
{
    page_wait_key(timeout_ms);
}

void sys_sleep(int ms)
{
    if (vt_running()) {
        vt_sleep(ms);
        return;
    }
    screen_present();
    emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms));
}

int files_replaced()
{
    return page_save_storage() == 0 ? 0 : EIO;
}

// The program's own data files are built into it.
const char* sys_data_file(const char* name, char* out, int cap)
{
    if (access(name, F_OK) == 0)
        return name;
    int len = std::snprintf(out, static_cast<size_t>(cap), "%s/%s", built_in_dir, name);
    if (len < 0 || len >= cap || access(out, F_OK) != 0)
        return name;
    return out;
}

// --- the watcher's view (view.h) ---------------------------------------------

long long view_clock()
{
    return static_cast<long long>(emscripten_get_now());
}

void view_show()
{
    screen_present();
}

// The title goes with the next present; the page has no row for the line.
void view_state(const char* title, const char*)
{
    std::snprintf(web.view_title, sizeof web.view_title, "%s", title);
    web.ever_presented = false;
}
