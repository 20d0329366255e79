// The main menu: the program's outermost loop.
#pragma once

// Shows the menu until Escape; 1 starts a game, e the editor. Returns 0.
int main_menu();
