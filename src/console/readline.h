// Lines typed by the user, as a standard input read with echo gives them to
// the editor: a file name and numbers. The reads wait for keys as key_read
// does, so the screen is presented while the user types; a typed line ends
// at Enter and is echoed at the cursor as it is typed.
#pragma once

// Reads the first word of a line typed by the user, echoed at the cursor;
// empty lines are skipped and the rest of the word's line is dropped. A word
// ends at a blank (Tab is typed as one). Stores at most cap - 1 bytes and a
// terminator in out. Returns the word's whole length (more than cap - 1 when
// it did not fit).
int read_word(char* out, int cap);
// Reads an integer typed by the user, echoed at the cursor: optional sign and
// digits after white space; what follows it stays for the next read. Returns
// 1 with *value set, or 0 if no number was typed (its line is dropped, *value
// is unchanged).
int read_int(int* value);

// Forgets what is left of a typed line, for a new run in the same process.
void readline_reset();

// What is left of a typed line, as a record, and the line put back from one,
// for a copy of a whole run (the watcher's seeks).
struct treadline {
    unsigned char text[256];
    int len;
    int pos;  // next byte still to be read
};
treadline readline_state();
void readline_restore(const treadline& state);
