// The page editor: its menu, the file name prompt, the editing loop and the
// save on the way out. All its state lives in one call of pages.
#include "editor.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "pagefile.h"
#include "readline.h"

namespace {

constexpr int name_cap = 32;  // 31 characters and a terminator

struct tedit {
    tpage page;
    char name[name_cap];
    int x;
    int y;
    tsym cursor;  // the cell the editing cursor carries
    int number;   // the last number read for s and a
    // Saving would replace something the page does not hold: a file that is
    // not a page file, or one that could not be read. Exit asks first.
    bool ask_first;
    int back;  // where the question goes back to: Editing, or the prompt
    int found;  // what an earlier save of the file that was cut off left (a look)
    int next;   // where the word of it goes on to
};

// The editor's states: its menu, the file name prompt, the word of an
// earlier save that was cut off midway (and what becomes of it), editing,
// saving the page (and leaving on success), and done, back to the main menu.
enum { st_menu, st_prompt, st_recovered, st_editing, st_save, st_done };

int clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int menu()
{
    con_clear();
    SetCursor(1, false);
    for (const tlabel& line : editor_menu_lines)
        PutsXY(line.x, line.y, line.text, 7);
    switch (key_read()) {
    case '1':
        return st_prompt;
    case 'h':
        show_help();
        return st_menu;
    case key_escape:
        return st_done;
    default:
        return st_menu;
    }
}

// Loads the page of the file named; a new name starts from the blank page,
// also when the prompt comes back.
void load_page(tedit& e)
{
    for (auto& line : e.page)
        for (auto& cell : line)
            cell = tsym{0, 0};
    // Only a regular file is read: a device or a FIFO could block or never end.
    int kind = sys_file_kind(e.name);
    bool kept_all = true;
    if (kind == sys_file_regular)
        LoadFileToPage(e.name, e.page, &kept_all);
    e.ask_first = !kept_all || kind == sys_file_unreadable;
}

// Asks for a name until one fits the buffer.
int prompt(tedit& e)
{
    bool too_long = false;
    for (;;) {
        con_clear();
        std::memset(e.name, 0, sizeof e.name);
        // Before the prompt, so that the typing is echoed after the prompt.
        if (too_long)
            PutsXY(editor_name_too_long.x, editor_name_too_long.y, editor_name_too_long.text, 7);
        PutsXY(editor_prompt.x, editor_prompt.y, editor_prompt.text, 7);
        int n = read_word(e.name, sizeof e.name);
        too_long = n > name_cap - 1;
        if (!too_long)
            break;
    }
    // What a save of it that was cut off left is looked at; the user says
    // what becomes of it (tell_recovery).
    e.found = sys_recover_file(e.name, sys_recover_look);
    load_page(e);
    e.x = 0;
    e.y = 0;
    e.cursor = tsym{42, 52};
    bool to_menu = std::strcmp(e.name, "e") == 0;
    e.back = to_menu ? st_prompt : st_editing;
    e.next = to_menu ? st_save : st_editing;
    return e.found == sys_recover_torn || e.found == sys_recover_ignored ? st_recovered : e.next;
}

// Reads a number for s or a with the console cursor shown: 1 and the number
// in e.number, or 0 if what was typed is not a number.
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
    std::snprintf(title, sizeof title, editor_title, e.x, e.y, e.cursor.attr, e.cursor.sym);
    con_title(title);
}

// Moves the editing cursor one cell, staying on the page.
void move_cursor(tedit& e, int dx, int dy)
{
    e.x = clamp(e.x + dx, 0, screenw - 1);
    e.y = clamp(e.y + dy, 0, screenh - 1);
}

// Reads a glyph code (for s) or an attribute (for a) into the cursor's cell.
// A number outside 0..254 changes nothing.
void set_cursor_cell(tedit& e, int key)
{
    if (read_number(e) == 1 && e.number >= 0 && e.number <= 254) {
        if (key == 's')
            e.cursor.sym = static_cast<uint8_t>(e.number);
        else
            e.cursor.attr = e.number;
    }
}

int editing(tedit& e)
{
    for (;;) {
        show_title(e);
        PageOut2(e.page);
        PutXY(e.x, e.y, static_cast<char>(e.cursor.sym), e.cursor.attr);
        // An arrow's prefix, like any key not named here, does nothing.
        int key = key_read();
        switch (key) {
        case key_up:
            move_cursor(e, 0, -1);
            break;
        case key_left:
            move_cursor(e, -1, 0);
            break;
        case key_down:
            move_cursor(e, 0, 1);
            break;
        case key_right:
            move_cursor(e, 1, 0);
            break;
        case 'h':
            show_help();
            break;
        case 'c':
            e.cursor = e.page[e.y][e.x];
            break;
        case 'v':
            e.page[e.y][e.x] = e.cursor;
            break;
        case 's':
        case 'a':
            set_cursor_cell(e, key);
            break;
        case key_escape:
            e.back = st_editing;
            return st_save;
        }
    }
}

// Writes a message over the screen from column 0, ending on its last row,
// broken between words (a word longer than a row is broken where it must).
// Rows above the last are written whole; the cursor stays right after the
// text, where the "w" of a save goes.
void show_at_bottom(const char* text, int n)
{
    n = clamp(n, 0, static_cast<int>(std::strlen(text)));
    char lines[screenh][screenw + 1];
    int rows = 0;
    for (int at = 0; at < n && rows < screenh; rows++) {
        int len = n - at;
        if (len > screenw) {
            len = screenw;
            while (len > 0 && text[at + len] != ' ')
                len--;
            if (len == 0)
                len = screenw;
        }
        int start = at;
        at += len;
        while (at < n && text[at] == ' ')
            at++;
        int width = at < n ? screenw : len;
        std::snprintf(lines[rows], sizeof lines[rows], "%-*.*s", width, len, text + start);
    }
    for (int i = 0; i < rows; i++)
        PutsXY(0, screenh - rows + i, lines[i], 7);
}

// Says over the page why the save failed.
void show_save_failure(const char* name, int error)
{
    char text[256];
    int n = std::snprintf(text, sizeof text, editor_save_failed, name, result_text(error));
    show_at_bottom(text, n);
}

// Says over the page that an earlier save of the file was cut off midway,
// leaving it torn, and asks: o puts the old page back, n the new one in, and
// the page is loaded again; any other key leaves the file as it is. Or says
// that a journal of it was ignored; any key goes on. A page that could not
// be put in place is said too.
int tell_recovery(tedit& e)
{
    char text[256];
    bool torn = e.found == sys_recover_torn;
    PageOut2(e.page);
    show_at_bottom(text, std::snprintf(text, sizeof text, torn ? editor_torn : editor_journal_ignored, e.name));
    int key = key_read();
    if (!torn || (key != 'o' && key != 'n'))
        return e.next;
    if (sys_recover_file(e.name, key == 'o' ? sys_recover_old : sys_recover_new) == sys_recover_failed) {
        PageOut2(e.page);
        show_at_bottom(text, std::snprintf(text, sizeof text, editor_cut_off, e.name,
                                           key == 'o' ? editor_cut_off_old_lost : editor_cut_off_new_lost));
        key_read();
    }
    load_page(e);
    return e.next;
}

// Asks before a save replaces what the page does not hold: y saves, Esc
// leaves without saving, any other key goes back to where Exit came from.
// st_save to go on with the save, else the state to go to.
int ask_before_saving(tedit& e)
{
    char text[256];
    int n = std::snprintf(text, sizeof text, editor_not_a_page, e.name);
    show_at_bottom(text, n);
    switch (key_read()) {
    case 'y':
        e.ask_first = false;  // asked and answered for this page
        return st_save;
    case key_escape:
        return st_done;
    default:
        return e.back;
    }
}

// Saves the page; a failed save keeps it for more editing unless Esc gives
// it up.
int save(tedit& e)
{
    if (e.ask_first) {
        int next = ask_before_saving(e);
        if (next != st_save)
            return next;
    }
    int error = 0;
    if (SavePageToFile(e.name, e.page, &error)) {
        con_write("w", 1);
        return st_done;
    }
    show_save_failure(e.name, error);
    return key_read() == key_escape ? st_done : st_editing;
}

}  // namespace

int pages()
{
    tedit e = {};
    int state = st_menu;
    while (state != st_done) {
        switch (state) {
        case st_menu:
            state = menu();
            break;
        case st_prompt:
            state = prompt(e);
            break;
        case st_recovered:
            state = tell_recovery(e);
            break;
        case st_editing:
            state = editing(e);
            break;
        case st_save:
            state = save(e);
            break;
        }
    }
    return 0;
}
