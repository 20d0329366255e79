/*
 * Redraws the menu from a cleared screen after every key, so whatever the game or the editor left
 * showing is gone.
 */
#include "menu.h"

#include "console.h"
#include "editor.h"
#include "loop.h"

int main_menu()
{
    int key = 0;
    while (key != key_escape) {
        con_clear();
        SetCursor(1, false);
        for (const tlabel& line : main_menu_lines)
            PutsXY(line.x, line.y, line.text, 7);
        key = key_read();
        if (key == '1')
            game_run();
        if (key == 'e')
            pages();
    }
    return 0;
}
