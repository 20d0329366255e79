// The scripted run: keys from a script, a virtual clock. Nothing sleeps for
// real: the clock advances by each sleep's length and, in a key wait, jumps
// to the next scripted key. The virtual backend (virtual_backend.cpp) is
// this and nothing else; a real backend hands the program's calls here while
// a recording is watched (vt_running).
#include "virtual.h"

#include <deque>

#include "platform.h"
#include "screen.h"

static struct {
    // The keys still to come; a taken key leaves, so a run streamed from a
    // script of any length holds only what it has read ahead.
    std::deque<vt_key> keys;
    int taken;  // keys taken so far
    long long clock;
    long long until;
    std::vector<int>* sleep_log;
    vt_sleep_hook hook;
    vt_present_hook present;
    vt_key_hook key_hook;
    vt_keys_out_hook keys_out_hook;
} vt;

void vt_start(const std::vector<vt_key>& keys, long long until_ms)
{
    vt.keys.assign(keys.begin(), keys.end());
    vt.taken = 0;
    vt.clock = 0;
    vt.sleep_log = nullptr;
    vt.until = until_ms;
    vt_files_reset();
    screen_reset();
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
    vt.present = hook;
}

static void present()
{
    if (vt.present)
        vt.present(vt.clock);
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

// True if a key is left, after asking the hook for more when none is.
static bool have_key(bool waiting)
{
    if (vt.keys.empty() && vt.keys_out_hook)
        vt.keys_out_hook(waiting);
    return !vt.keys.empty();
}

bool vt_key_waiting()
{
    if (have_key(false) && vt.keys.front().ms <= vt.clock)
        return true;
    present();
    return false;
}

// Waits for the next code; false when the script has none left. Taking a
// code that is already waiting is no wait, so only a wait that must let time
// pass ends the run at until.
static bool wait_for_code()
{
    const bool left = have_key(true);
    if (!left || vt.keys.front().ms > vt.clock) {
        if (vt.clock >= vt.until)
            throw vt_end{"until"};
        present();
        if (!left)
            return false;
        vt.clock = vt.keys.front().ms;
    }
    if (vt.key_hook)
        vt.key_hook(vt.taken);
    return true;
}

int vt_key_read()
{
    if (!wait_for_code())
        throw vt_end{"keys"};
    const int code = vt.keys.front().code;
    vt.keys.pop_front();
    vt.taken++;
    return code;
}

void vt_sleep(int ms)
{
    if (vt.clock >= vt.until)
        throw vt_end{"until"};
    if (vt.hook)
        vt.hook(vt.clock, ms);
    present();
    if (vt.sleep_log)
        vt.sleep_log->push_back(ms);
    vt.clock += ms;
}
