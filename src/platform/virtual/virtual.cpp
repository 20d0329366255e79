// The virtual backend (virtual.h): its table, over a script and a clock.
#include "virtual.h"

#include <cstdio>
#include <cstdlib>

#include "fiber.h"
#include "screen.h"

namespace {

struct {
    // The keys still to come; a taken key leaves, so a run streamed from a
    // script of any length holds only what it has read ahead.
    std::deque<vt_key> keys;
    int taken;  // keys taken so far
    long long clock;
    long long until;
    int ended;
    std::vector<int>* sleep_log;
    vt_sleep_hook hook;
    vt_present_hook present_hook;
    vt_key_hook key_hook;
    vt_keys_out_hook keys_out_hook;
} script;

// Ends the run: the program's fiber is never resumed from this wait.
void end(int how)
{
    script.ended = how;
    if (!fiber_inside()) {
        std::fputs("dweller: a scripted run ended outside the runner\n", stderr);
        std::abort();
    }
    fiber_pause();
    std::abort();  // resumed after its end: nothing of it may go on
}

// True if a key is left, after asking the hook for more when none is.
bool have_key(bool waiting)
{
    if (script.keys.empty() && script.keys_out_hook)
        script.keys_out_hook(waiting);
    return !script.keys.empty();
}

int open()
{
    return 0;
}

void close() {}

void present()
{
    if (script.present_hook)
        script.present_hook(script.clock);
}

bool key_there(bool waiting)
{
    return have_key(waiting) && script.keys.front().ms <= script.clock;
}

int key_take()
{
    if (script.key_hook)
        script.key_hook(script.taken);
    const int code = script.keys.front().code;
    script.keys.pop_front();
    script.taken++;
    return code;
}

// A wait for a key that found none due: the clock jumps to the next key's
// time. Only a wait that must let time pass ends the run at until.
long long wait(int)
{
    if (script.clock >= script.until)
        end(vt_until);
    if (script.keys.empty())
        end(vt_keys);
    script.clock = script.keys.front().ms;
    return 0;
}

void sleep(int ms)
{
    if (script.clock >= script.until)
        end(vt_until);
    if (script.hook)
        script.hook(script.clock, ms);
    if (script.sleep_log)
        script.sleep_log->push_back(ms);
    script.clock += ms;
}

long long clock()
{
    return script.clock;
}

}  // namespace

const tbackend virtual_backend = {
    open,
    close,
    present,
    key_there,
    key_take,
    wait,
    sleep,
    clock,
    system_data_file,
    nullptr,  // stored: its files are the disk's, or a replay's overlay
    nullptr,  // signals
    nullptr,  // watching
    nullptr,  // watch_asked
};

void vt_start(const std::vector<vt_key>& keys, long long until_ms)
{
    script.keys.assign(keys.begin(), keys.end());
    script.taken = 0;
    script.clock = 0;
    script.sleep_log = nullptr;
    script.until = until_ms;
    script.ended = vt_going;
    screen_reset();
}

int vt_ended()
{
    return script.ended;
}

void vt_stop()
{
    end(vt_stopped);
}

long long vt_clock()
{
    return script.clock;
}

int vt_keys_left()
{
    return static_cast<int>(script.keys.size());
}

void vt_log_sleeps(std::vector<int>* log)
{
    script.sleep_log = log;
}

void vt_on_sleep(vt_sleep_hook hook)
{
    script.hook = hook;
}

void vt_on_present(vt_present_hook hook)
{
    script.present_hook = hook;
}

void vt_on_key(vt_key_hook hook)
{
    script.key_hook = hook;
}

void vt_on_keys_out(vt_keys_out_hook hook)
{
    script.keys_out_hook = hook;
}

void vt_add_key(vt_key key)
{
    script.keys.push_back(key);
}

void vt_save(vt_state& state)
{
    state.keys = script.keys;
    state.taken = script.taken;
    state.clock = script.clock;
    state.until = script.until;
}

void vt_load(const vt_state& state)
{
    script.keys = state.keys;
    script.taken = state.taken;
    script.clock = state.clock;
    script.until = state.until;
    script.ended = vt_going;
}
