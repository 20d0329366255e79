// Key translation of the web backend: a browser's keydown event, as its key
// name and modifiers, turned into the console's key codes (the arrows as 224
// then 72, 80, 75, 77, and so on), the same codes the terminal backend gives
// for the same keys.
#pragma once

// Modifier bits of a keydown event, as the page passes them.
enum {
    web_shift = 1,
    web_ctrl = 2,
    web_alt = 4,
    web_meta = 8,
};

// The console codes of a keydown event: key is the event's key value in
// UTF-8 ("ArrowUp", "Enter", "a", "é", ...), mods its modifier bits (AltGr
// already taken off). Stores them in out and returns how many (0 for a key
// the program has no code for, which the page leaves to the browser).
int web_key_codes(const char* key, int mods, int out[2]);
