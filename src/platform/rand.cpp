// The game's pseudo-random generator: the classic linear congruential one, so
// every platform plays the same game from the same keys.
#include "platform.h"
#include "rand.h"

static uint32_t rand_state = 1;

int sys_rand()
{
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void rand_reset()
{
    rand_state = 1;
}
