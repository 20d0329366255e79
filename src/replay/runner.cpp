/*
 * Puts a run at its start and carries the program to its end, turning a thrown end into a plain
 * text result.
 */
#include "runner.h"

#include "rand.h"
#include "readline.h"

void run_state_reset()
{
    game_rand_reset();
    readline_reset();
}

void run_start(const std::vector<vt_key>& keys, long long until_ms)
{
    vt_start(keys, until_ms);
    run_state_reset();
}

std::string run_to_end(int (*program)())
{
    try {
        return "exit " + std::to_string(program());
    } catch (const vt_end& end) {
        return end.reason;
    }
}
