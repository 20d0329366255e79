// The key queue that the terminal and Windows backends share: a ring of
// decoded codes, and the waits on it. The screen is presented exactly when
// the program is about to block or finds no key, so a frame and its status
// lines reach the screen together.
#include "keyqueue.h"

#include "backend.h"
#include "platform.h"

static struct {
    int codes[key_queue_cap];
    int first;   // index of the oldest code
    int queued;
} queue;

bool key_push(const int* codes, int n)
{
    if (queue.queued + n > key_queue_cap)
        return false;
    for (int i = 0; i < n; i++)
        queue.codes[(queue.first + queue.queued++) % key_queue_cap] = codes[i];
    return true;
}

int key_queued()
{
    return queue.queued;
}

static int take_queued()
{
    int code = queue.codes[queue.first];
    queue.first = (queue.first + 1) % key_queue_cap;
    queue.queued--;
    return code;
}

bool key_waiting()
{
    while (queue.queued == 0 && input_decode()) {
    }
    if (queue.queued > 0)
        return true;
    screen_present();
    return false;
}

int key_read()
{
    while (!key_waiting())
        input_wait();
    return take_queued();
}

// Real input never ends while the program runs: a lost terminal or console
// ends the program in the backend.
int key_line_wait()
{
    return key_read();
}
