// What the shared parts of the platform layer need from the backend in use.
#pragma once

// Set by a backend whose signals are acted on in its own waits (the
// terminal's): acts at once on the signals that arrived, so that a quit
// signal ends the program with the console given back, as in a key wait.
// sys_read_file calls it between reads, so a long read cannot hold the
// program. Null (nothing to do) for the others and for programs without a
// console.
extern void (*backend_take_signals)();

// Called by sys_replace_file once the new file is in place: a backend whose
// files also live elsewhere (the browser's storage) makes the change last
// there. 0, or an error code for sys_error_text. Files on a local disk need
// nothing more (files_local.cpp).
int files_replaced();
