// The key codes the system acts on, as a console delivers them: one code a
// key, letters and digits as their ASCII codes (written as character literals
// where they are used), and each special key as two codes, a prefix and then
// the key's own code. Every backend's key table is written in these names.
#pragma once

constexpr int key_backspace = 8;
constexpr int key_tab = 9;
constexpr int key_enter = 13;
constexpr int key_escape = 27;

// The prefixes: key_extended before the cursor block, Insert, Delete, F11
// and F12; key_function before F1 to F10.
constexpr int key_extended = 224;
constexpr int key_function = 0;

// The second codes of the cursor keys. They are also the codes of the
// capital letters 'H', 'P', 'K' and 'M', which is why those letters move the
// dweller too.
constexpr int key_up = 72;
constexpr int key_down = 80;
constexpr int key_left = 75;
constexpr int key_right = 77;
constexpr int key_home = 71;
constexpr int key_end = 79;
constexpr int key_page_up = 73;
constexpr int key_page_down = 81;
constexpr int key_insert = 82;
constexpr int key_delete = 83;

// The second codes of the function keys: F1 to F10 are key_f1 to
// key_f1 + 9 after key_function; F11 and F12 come after key_extended.
constexpr int key_f1 = 59;
constexpr int key_f11 = 133;
constexpr int key_f12 = 134;
