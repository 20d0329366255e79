// The key queue of the backends that read real input (terminal, Windows,
// the browser): the codes their input decoded and the program has not taken
// yet. Such a backend turns its input into codes with key_push, and fills
// its table's key_there and key_take with queue_there and queue_take.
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

// Is a code queued? decode (the backend's: decodes input already there with
// key_push, never blocking; false if there was none) is called at every look,
// queued codes or not, and again until a code is queued or nothing is left,
// so that a backlog moves from the backend's buffer to the queue as it comes.
bool queue_there(bool (*decode)());
// Takes the oldest code; queue_there must have found one.
int queue_take();
// Forgets every code queued (the keys typed to a watcher, which must not
// reach the program after it).
void queue_clear();

// A seek to ms of a watched recording asked for by a console's own seek bar
// (the browser page's), kept beside the codes: queue_seek gives it once, and
// only once the codes queued before it are taken; -1 when none is asked.
void key_push_seek(long long ms);
long long queue_seek();
