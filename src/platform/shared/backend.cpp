// The hooks of backend.h that the layers above set.
#include "backend.h"

void (*backend_take_signals)() = nullptr;
void (*backend_on_quit)() = nullptr;
tspoken (*backend_speech)(const screen_state&, bool) = nullptr;
const char* (*backend_describe)(const screen_state&) = nullptr;
