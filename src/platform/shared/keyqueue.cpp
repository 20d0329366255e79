// The key queue that the terminal, Windows and browser backends share: a
// ring of decoded codes.
#include "keyqueue.h"

static struct {
    unsigned char codes[key_queue_cap];
    int first;   // index of the oldest code
    int queued;
    long long seek;  // a seek asked for, in ms, or -1
} queue = {{}, 0, 0, -1};

bool key_push(const int* codes, int n)
{
    if (queue.queued + n > key_queue_cap)
        return false;
    for (int i = 0; i < n; i++)
        queue.codes[(queue.first + queue.queued++) % key_queue_cap] = static_cast<unsigned char>(codes[i]);
    return true;
}

bool queue_there(bool (*decode)())
{
    bool more = decode();
    while (queue.queued == 0 && more)
        more = decode();
    return queue.queued > 0;
}

int queue_take()
{
    int code = queue.codes[queue.first];
    queue.first = (queue.first + 1) % key_queue_cap;
    queue.queued--;
    return code;
}

void queue_clear()
{
    queue.first = 0;
    queue.queued = 0;
    queue.seek = -1;
}

void key_push_seek(long long ms)
{
    queue.seek = ms < 0 ? 0 : ms;
}

long long queue_seek()
{
    if (queue.queued > 0 || queue.seek < 0)
        return -1;
    long long ms = queue.seek;
    queue.seek = -1;
    return ms;
}
