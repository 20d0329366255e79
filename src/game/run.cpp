/*
 * Ends a run at once with 0, touching no game state.
 */
#include "run.h"

int game_run()
{
    return 0;
}
