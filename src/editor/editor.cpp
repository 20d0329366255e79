#include "editor.h"

int pages()
{
    return 0;
}

int show_help()
{
    return 0;
}
