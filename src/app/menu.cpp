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
        PutsXY(4, 4, "1 - New game", 7);
        PutsXY(4, 5, "e - Graphic editor", 7);
        PutsXY(4, 7, "Esc - exit", 7);
        key = key_read();
        if (key == '1')
            game_run();
        if (key == 'e')
            pages();
    }
    return 0;
}
