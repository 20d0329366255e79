// dweller: the game and the page editor, on whatever console the platform
// layer linked in provides.
#include "menu.h"
#include "platform.h"

int main()
{
    int failed = con_open();
    if (failed)
        return failed;
    int result = main_menu();
    con_close();
    return result;
}
