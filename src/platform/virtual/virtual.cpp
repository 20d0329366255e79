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
} vt;

// Ends the run: the program's fiber is never resumed from this wait.
void end(int how)
{
    vt.ended = how;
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
    if (vt.keys.empty() && vt.keys_out_hook)
        vt.keys_out_hook(waiting);
    return !vt.keys.empty();
}

int open()
{
    return 0;
}

void close() {}

void present()
{
    if (vt.present_hook)
        vt.present_hook(vt.clock);
}

bool key_there(bool waiting)
{
    return have_key(waiting) && vt.keys.front().ms <= vt.clock;
}

int key_take()
{
    if (vt.key_hook)
        vt.key_hook(vt.taken);
    const int code = vt.keys.front().code;
    vt.keys.pop_front();
    vt.taken++;
    return code;
}

// A wait for a key that found none due: the clock jumps to the next key's
// time. Only a wait that must let time pass ends the run at until.
long long wait(int)
{
    if (vt.clock >= vt.until)
        end(vt_until);
    if (vt.keys.empty())
        end(vt_keys);
    vt.clock = vt.keys.front().ms;
    return 0;
}

void sleep(int ms)
{
    if (vt.clock >= vt.until)
        end(vt_until);
    if (vt.hook)
        vt.hook(vt.clock, ms);
    if (vt.sleep_log)
        vt.sleep_log->push_back(ms);
    vt.clock += ms;
}

long long clock()
{
    return vt.clock;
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
    vt.keys.assign(keys.begin(), keys.end());
    vt.taken = 0;
    vt.clock = 0;
    vt.sleep_log = nullptr;
    vt.until = until_ms;
    vt.ended = vt_going;
    screen_reset();
}

int vt_ended()
{
    return vt.ended;
}

void vt_stop()
{
    end(vt_stopped);
}

long long vt_clock()
{
    return vt.clock;
}

int vt_keys_left()
{
    return static_cast<int>(vt.keys.size());
}

void vt_log_sleeps(std::vector<int>* log)
{
    vt.sleep_log = log;
}

void vt_on_sleep(vt_sleep_hook hook)
{
    vt.hook = hook;
}

void vt_on_present(vt_present_hook hook)
{
    vt.present_hook = hook;
}

void vt_on_key(vt_key_hook hook)
{
    vt.key_hook = hook;
}

void vt_on_keys_out(vt_keys_out_hook hook)
{
    vt.keys_out_hook = hook;
}

void vt_add_key(vt_key key)
{
    vt.keys.push_back(key);
}

void vt_save(vt_state& state)
{
    state.keys = vt.keys;
    state.taken = vt.taken;
    state.clock = vt.clock;
    state.until = vt.until;
}

void vt_load(const vt_state& state)
{
    vt.keys = state.keys;
    vt.taken = state.taken;
    vt.clock = state.clock;
    vt.until = state.until;
    vt.ended = vt_going;
}
