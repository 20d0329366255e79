// Whether a scripted run has the program's calls (virtual.h). A file of its
// own, so that the file calls of a real backend (files_disk.cpp), which ask
// it, bring in nothing else of the scripted run but its files.
#include "virtual.h"

static bool running;

void vt_run(bool on)
{
    running = on;
}

bool vt_running()
{
    return running;
}
