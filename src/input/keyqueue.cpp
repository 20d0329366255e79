// The key queue that the terminal, Windows and browser backends share: a
// ring of decoded codes, and the waits on it. The screen is presented exactly
// when the program is about to block or finds no key, so a frame and its
// status lines reach the screen together.
#include "keyqueue.h"

#include "backend.h"
#include "platform.h"
#include "record.h"
#include "view.h"
#include "virtual.h"

static struct {
    unsigned char codes[key_queue_cap];
    int first;   // index of the oldest code
    int queued;
    long long seek_asked;  // a seek for the watcher, in ms, or -1
    long long seek_taken;  // the one view_key gave last
} queue = {{}, 0, 0, -1, 0};

bool key_push(const int* codes, int n)
{
    if (queue.queued + n > key_queue_cap)
        return false;
    for (int i = 0; i < n; i++)
        queue.codes[(queue.first + queue.queued++) % key_queue_cap] = static_cast<unsigned char>(codes[i]);
    return true;
}

static int take_queued()
{
    int code = queue.codes[queue.first];
    queue.first = (queue.first + 1) % key_queue_cap;
    queue.queued--;
    return code;
}

// The input is read at every look, not only when the queue is empty, so a
// backlog moves from the backend's buffer to the queue as it comes.
static bool code_decoded()
{
    bool more = input_decode();
    while (queue.queued == 0 && more)
        more = input_decode();
    return queue.queued > 0;
}

// While the keys are recorded, the recorder may hold a code back for a poll,
// so that the replay's poll at the same clock gives the same answer.
bool key_waiting()
{
    if (vt_running())
        return vt_key_waiting();
    if (record_poll(code_decoded()))
        return true;
    screen_present();
    return false;
}

// Each code taken is recorded as it is taken, whichever wait took it.
int key_read()
{
    if (vt_running())
        return vt_key_read();
    while (!code_decoded()) {
        screen_present();
        input_wait(-1);
    }
    int code = take_queued();
    record_taken(code);
    return code;
}

void key_push_seek(long long ms)
{
    queue.seek_asked = ms < 0 ? 0 : ms;
}

bool sleep_begins(int ms)
{
    if (vt_running()) {
        vt_sleep(ms);
        return true;
    }
    screen_present();
    record_slept(ms);
    return false;
}

// The watcher's keys: the same queue, but nothing is presented and nothing
// recorded, and the wait has a limit. A seek asked for comes once the keys
// queued before it are taken (never between the two codes of a key).
int view_key(int ms)
{
    const long long end = view_clock() + ms;
    while (!code_decoded()) {
        if (queue.seek_asked >= 0) {
            queue.seek_taken = queue.seek_asked;
            queue.seek_asked = -1;
            return view_seek;
        }
        const long long left = end - view_clock();
        if (left <= 0)
            return -1;
        input_wait(static_cast<int>(left));
    }
    return take_queued();
}

long long view_seek_time()
{
    return queue.seek_taken;
}
