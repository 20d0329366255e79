// Files on the machine's own disk: once replaced, a file is where it lasts.
#include "backend.h"

int files_replaced()
{
    return 0;
}
