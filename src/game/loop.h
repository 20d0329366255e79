// One game, from its opening page to its end.
#pragma once

// Plays one game; returns 0 when it ends (Escape or Game Over).
int game_run();
