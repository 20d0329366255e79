// The page editor and its help page.
#pragma once

// Edits one page file chosen by name; returns 0 to the main menu.
int pages();
// Shows the editor's help page over the screen and waits for two keys.
int show_help();
