// The key queue of the backends that read real input (terminal, Windows,
// the browser): the codes decoded and not yet taken, and key_waiting and
// key_read over them (keyqueue.cpp), which hand the program's calls to the
// scripted run instead while a recording is watched (virtual.h), and the
// watcher's own view_key (view.h). Such a backend only turns its input
// into codes and knows how to present the screen and how to block; it
// supplies the three functions at the end of this header.
#pragma once

// Room for a long typed or pasted backlog: the program takes one code a game
// tick, and a backend reads its input into the queue as it comes, so that the
// terminal's own buffer never fills (its Ctrl-C and Ctrl-Z would wait behind
// it). More is dropped, as a console drops what does not fit its input
// buffer. Codes are 0..255, kept as bytes: 128 KiB.
constexpr int key_queue_cap = 128 * 1024;

// Appends the n codes of one key, or none of them when they do not all fit;
// false when they were dropped.
bool key_push(const int* codes, int n);

// Asks the watcher of a recording for a seek to ms of it, from a console's
// own seek bar (the browser page's): view_key gives view_seek once the codes
// queued before it are taken.
void key_push_seek(long long ms);

// How every real backend's sys_sleep begins: a recording watched takes the
// sleep into its scripted run (true: the sleep is over), else the screen is
// presented and the recorder told, and the backend blocks for ms (false).
bool sleep_begins(int ms);

// --- supplied by the backend --------------------------------------------------

// Decodes input that is already there into codes with key_push, never
// blocking; false if there was none. key_waiting and key_read call it each
// time they look at the keys, queued codes or not, and again and again until
// a code is queued or nothing is left.
bool input_decode();
// Blocks until more input may be there, the backend has something else to
// see to (a signal, a resize), or timeout_ms have passed (-1: no limit).
// key_read calls it when nothing was queued, after presenting the screen;
// the watcher's view_key with a limit. It tells the recorder how long it
// blocked for input (record_waited), and only that: not the time it spends
// on a signal, a suspension or a terminal too small.
void input_wait(int timeout_ms);
// Presents the screen buffer, sending only what changed. key_waiting calls it
// when it finds no code, key_read before it blocks; the backend's sys_sleep
// calls it too.
void screen_present();
