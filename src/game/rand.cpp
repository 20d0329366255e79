// The classic linear congruential generator, kept to 32 bits so that every
// platform has the same sequence.
#include "rand.h"

#include <cstdint>

static uint32_t rand_state = 1;

int game_rand()
{
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void game_rand_reset()
{
    rand_state = 1;
}

uint32_t game_rand_state()
{
    return rand_state;
}

void game_rand_restore(uint32_t state)
{
    rand_state = state;
}
