// The virtual backend. Nothing sleeps for real: the clock advances by each
// sleep's length and, in a key wait, jumps to the next scripted key.
#include "virtual.h"

#include "backend.h"
#include "platform.h"
#include "rand.h"
#include "readline.h"
#include "screen.h"

static struct {
    std::vector<vt_key> keys;
    size_t next;
    long long clock;
    long long until;
    std::vector<int> sleeps;
    vt_sleep_hook hook;
} vt;

void vt_start(const std::vector<vt_key>& keys, long long until_ms)
{
    vt.keys = keys;
    vt.next = 0;
    vt.clock = 0;
    vt.until = until_ms;
    vt.sleeps.clear();
    screen_reset();
    rand_reset();
    readline_reset();
}

long long vt_clock()
{
    return vt.clock;
}

int vt_keys_left()
{
    return static_cast<int>(vt.keys.size() - vt.next);
}

const std::vector<int>& vt_sleeps()
{
    return vt.sleeps;
}

void vt_on_sleep(vt_sleep_hook hook)
{
    vt.hook = hook;
}

int con_open()
{
    return 0;
}

void con_close() {}

bool key_waiting()
{
    return vt.next < vt.keys.size() && vt.keys[vt.next].ms <= vt.clock;
}

// Waits for the next code; false when the script has none left. Taking a
// code that is already waiting is no wait, so only a wait that must let time
// pass ends the run at until.
static bool wait_for_code()
{
    if (key_waiting())
        return true;
    if (vt.clock >= vt.until)
        throw vt_end{"until"};
    if (vt.next == vt.keys.size())
        return false;
    vt.clock = vt.keys[vt.next].ms;
    return true;
}

int key_read()
{
    if (!wait_for_code())
        throw vt_end{"keys"};
    return vt.keys[vt.next++].code;
}

// A script that ends while a name or number is being typed ends the run
// there, as every other wait for a key does.
int key_line_wait()
{
    return key_read();
}

void backend_take_signals() {}

void sys_sleep(int ms)
{
    if (vt.clock >= vt.until)
        throw vt_end{"until"};
    if (vt.hook)
        vt.hook(vt.clock, ms);
    vt.sleeps.push_back(ms);
    vt.clock += ms;
}
