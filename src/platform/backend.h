// What the shared parts of the platform layer need from the backend in use.
#pragma once

// Waits for a key code for a line being typed; -1 once input has ended for
// good, for a backend whose input can end (the typed line then ends the
// prompt or the number, and the editor leaves without saving).
int key_line_wait();
// Acts at once on the signals that arrived: a quit signal ends the program
// with the console given back, as in a key wait. The file reader calls it
// between reads, so a long read cannot hold the program.
void backend_take_signals();
