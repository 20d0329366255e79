// The page editor: its menu, the file name prompt, the editing loop and the
// save on the way out. All its state lives in one call of pages.
#include "editor.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "pagefile.h"

namespace {

constexpr int name_cap = 32;  // 31 characters and a terminator

struct tedit {
    tsym page[screenh][screenw];
    char name[name_cap];
    int x;
    int y;
    tsym cursor;  // the cell the editing cursor carries
    int number;   // the last number read for s and a
};

enum { st_menu, st_prompt, st_editing, st_exit, st_leave };

// The cursor moves: key code, step in x, step in y.
struct tmove {
    int key;
    int dx;
    int dy;
};

const tmove moves[] = {
    {72, 0, -1},
    {75, -1, 0},
    {80, 0, 1},
    {77, 1, 0},
};

int clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int menu()
{
    con_clear();
    SetCursor(1, false);
    PutsXY(4, 4, "1 - Open File", 7);
    PutsXY(4, 5, "Esc - Exit", 7);
    PutsXY(4, 6, "h - help", 7);
    int key = key_wait();
    if (key == 49)
        return st_prompt;
    if (key == 104)
        show_help();
    return key == 27 ? st_leave : st_menu;
}

bool file_opens(const char* name)
{
    std::FILE* file = std::fopen(name, "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Asks for a name until one fits the buffer; st_leave once input has ended.
int prompt(tedit& e)
{
    bool too_long = false;
    for (;;) {
        con_clear();
        std::memset(e.name, 0, sizeof e.name);
        // Before the prompt, so that the typing is echoed after the prompt.
        if (too_long)
            PutsXY(4, 5, "File name too long (at most 31 characters)", 7);
        PutsXY(4, 4, "Input File Name (e - return to menu)", 7);
        int n = read_word(e.name, sizeof e.name);
        if (n < 0)
            return st_leave;
        too_long = n > name_cap - 1;
        if (!too_long)
            break;
    }
    if (file_opens(e.name))
        LoadFileToPage(e.name, e.page);
    e.x = 0;
    e.y = 0;
    e.cursor = tsym{42, 52};
    return std::strcmp(e.name, "e") == 0 ? st_exit : st_editing;
}

// Reads a number for s or a with the console cursor shown: 1 and the number
// in e.number, 0 if what was typed is not a number, -1 once input has ended.
int read_number(tedit& e)
{
    SetCursor(1, true);
    int got = read_int(&e.number);
    SetCursor(1, false);
    return got;
}

void show_title(const tedit& e)
{
    char title[32];
    // A glyph 0 ends the text right after "s:".
    std::snprintf(title, sizeof title, "X:%d Y:%d attr:%d s:%c ", e.x, e.y, e.cursor.attr, e.cursor.sym);
    con_title(title);
}

int editing(tedit& e)
{
    for (;;) {
        show_title(e);
        PageOut2(e.page);
        PutXY(e.x, e.y, static_cast<char>(e.cursor.sym), e.cursor.attr);
        int key = key_wait();
        for (const tmove& m : moves)
            if (key == m.key) {
                e.x = clamp(e.x + m.dx, 0, screenw - 1);
                e.y = clamp(e.y + m.dy, 0, screenh - 1);
            }
        if (key == 104)
            show_help();
        if (key == 99)
            e.cursor = e.page[e.y][e.x];
        if (key == 118)
            e.page[e.y][e.x] = e.cursor;
        if (key == 115 || key == 97) {
            int got = read_number(e);
            if (got < 0)
                return st_leave;
            if (got == 1 && e.number >= 0 && e.number <= 254) {
                if (key == 115)
                    e.cursor.sym = static_cast<uint8_t>(e.number);
                else
                    e.cursor.attr = e.number;
            }
        }
        if (key == 27)
            return st_exit;
    }
}

// Says over the page why the save failed, ending on its last row.
void show_save_failure(const char* name, int error)
{
    char text[256];
    int n = std::snprintf(text, sizeof text,
                          "Cannot save %s: %s. Esc - leave without saving, any other key - back to editing",
                          name, sys_error_text(error));
    n = clamp(n, 0, static_cast<int>(sizeof text) - 1);
    int rows = (n + screenw - 1) / screenw;
    PutsXY(0, clamp(screenh - rows, 0, screenh - 1), text, 7);
}

// Saves the page; a failed save keeps it for more editing unless Esc gives
// it up.
int save(tedit& e)
{
    int error = 0;
    if (SavePageToFile(e.name, e.page, &error)) {
        con_write("w", 1);
        return st_leave;
    }
    show_save_failure(e.name, error);
    return key_wait() == 27 ? st_leave : st_editing;
}

}  // namespace

int pages()
{
    tedit e = {};
    int state = st_menu;
    while (state != st_leave) {
        switch (state) {
        case st_menu:
            state = menu();
            break;
        case st_prompt:
            state = prompt(e);
            break;
        case st_editing:
            state = editing(e);
            break;
        case st_exit:
            state = save(e);
            break;
        }
    }
    return 0;
}
