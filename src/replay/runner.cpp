/*
 * Runs a program in the fiber on scripted keys and works out how the run ended from the fiber and
 * the virtual console together. The order is run_start, run_begin, run_step until it returns
 * false, then run_result.
 */
#include "runner.h"

#include "fiber.h"
#include "input.h"
#include "overlay.h"
#include "rand.h"
#include "readline.h"

namespace {

// The fiber's body takes no arguments, so the program and its status pass through this one record:
// one run at a time.
struct {
    int (*program)();
    int status;
} run;

void body()
{
    run.status = run.program();
}

}  // namespace

std::string run_end_text(const trun_end& end)
{
    switch (end.ending) {
    case run_exit: return "exit " + std::to_string(end.status);
    case run_keys: return "keys";
    case run_until: return "until";
    default: return "stopped";
    }
}

void program_reset()
{
    game_rand_reset();
    readline_reset();
}

void run_start(const std::vector<vt_key>& keys, long long until_ms)
{
    vt_start(keys, until_ms);
    vt_files_reset();
    input_use(&virtual_backend, &overlay_files);
    program_reset();
}

void run_begin(int (*program)())
{
    run.program = program;
    run.status = 0;
    fiber_make(body);
}

bool run_step()
{
    fiber_resume();
    // A run the console ended leaves its fiber unfinished, so fiber_done alone would not stop the
    // caller's loop.
    return !fiber_done() && vt_ended() == vt_going;
}

trun_end run_result()
{
    if (fiber_done())
        return {run_exit, run.status};
    switch (vt_ended()) {
    case vt_keys: return {run_keys, 0};
    case vt_until: return {run_until, 0};
    // Also the answer for a run that is merely paused (vt_going), so ask only once run_step has
    // returned false.
    default: return {run_stopped, 0};
    }
}

trun_end run_to_end(int (*program)())
{
    run_begin(program);
    // A pause made by a hook is resumed at once here.
    while (run_step()) {
    }
    return run_result();
}
