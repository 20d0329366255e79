// The virtual backend. Nothing sleeps for real: the clock advances by each
// sleep's length and, in a key wait, jumps to the next scripted key.
#include "virtual.h"

#include "platform.h"
#include "screen.h"

static struct {
    std::vector<vt_key> keys;
    size_t next;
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
    vt.keys = keys;
    vt.next = 0;
    vt.clock = 0;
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
    return static_cast<int>(vt.keys.size() - vt.next);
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
    if (vt.next == vt.keys.size() && vt.keys_out_hook)
        vt.keys_out_hook(waiting);
    return vt.next < vt.keys.size();
}

int con_open()
{
    return 0;
}

void con_close() {}

bool key_waiting()
{
    if (have_key(false) && vt.keys[vt.next].ms <= vt.clock)
        return true;
    present();
    return false;
}

// Waits for the next code; false when the script has none left. Taking a
// code that is already waiting is no wait, so only a wait that must let time
// pass ends the run at until.
static bool wait_for_code()
{
    bool waiting = vt.next < vt.keys.size() && vt.keys[vt.next].ms <= vt.clock;
    if (!waiting) {
        if (vt.clock >= vt.until)
            throw vt_end{"until"};
        if (!have_key(true)) {
            present();
            return false;
        }
        if (vt.keys[vt.next].ms > vt.clock) {
            present();
            vt.clock = vt.keys[vt.next].ms;
        }
    }
    if (vt.key_hook)
        vt.key_hook(static_cast<int>(vt.next));
    return true;
}

int key_read()
{
    if (!wait_for_code())
        throw vt_end{"keys"};
    return vt.keys[vt.next++].code;
}

void sys_sleep(int ms)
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
