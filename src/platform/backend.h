// What the shared parts of the platform layer need from the backend in use.
#pragma once

// Waits for a key code for a line being typed; -1 once input has ended for
// good (a finished key script), where key_read would end the run instead.
int key_line_wait();
