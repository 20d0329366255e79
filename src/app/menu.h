// The main menu: the program's outermost loop.
#pragma once

#include "console.h"

// The menu's lines, as main_menu writes them.
inline constexpr tlabel main_menu_lines[] = {
    {4, 4, "1 - New game"},
    {4, 5, "e - Graphic editor"},
    {4, 7, "Esc - exit"},
};

// Shows the menu until Escape; 1 starts a game, e the editor. Returns 0.
int main_menu();
