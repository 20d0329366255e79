// The editor's help page, written over whatever the screen shows.
#include "console.h"
#include "editor.h"

int show_help()
{
    for (const tlabel& line : editor_help_lines)
        PutsXY(line.x, line.y, line.text, 7);
    key_read();
    con_pause();
    return 0;
}
