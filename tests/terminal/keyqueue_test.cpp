// The key queue of the real backends (keyqueue.cpp), under the program's
// key calls (input.cpp), over a backend of the test's own whose input comes
// in batches: a backlog up to the queue's bound kept whole and in order, what
// does not fit dropped a whole key at a time, and the input read at every
// look, also while codes are queued.
#include <deque>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "input.h"
#include "keyqueue.h"
#include "platform.h"

namespace {

using batch = std::vector<std::vector<int>>;  // keys, each its codes

struct {
    std::deque<batch> ready;    // input there to be decoded, a batch a call
    std::deque<batch> later;    // input that comes during a wait, a batch a wait
    int decodes = 0;
    int presents = 0;
    int waits = 0;
} backend;

bool decode()
{
    backend.decodes++;
    if (backend.ready.empty())
        return false;
    for (const auto& key : backend.ready.front())
        key_push(key.data(), static_cast<int>(key.size()));
    backend.ready.pop_front();
    return true;
}

bool key_there(bool)
{
    return queue_there(decode);
}

long long wait(int)
{
    backend.waits++;
    if (backend.later.empty())
        throw std::runtime_error("key_read waits for input that never comes");
    backend.ready.push_back(backend.later.front());
    backend.later.pop_front();
    return 0;
}

void present()
{
    backend.presents++;
}

const tbackend batches = {
    nullptr, nullptr, present, key_there, queue_take, wait, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

class KeyQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        input_use(&batches, &disk_files);
        backend.ready.clear();
        backend.later.clear();
        while (key_waiting())
            key_read();
        backend.decodes = backend.presents = backend.waits = 0;
    }
};

batch singles(int n, int from)
{
    batch b;
    for (int i = 0; i < n; i++)
        b.push_back({(from + i) % 256});
    return b;
}

TEST_F(KeyQueue, ReadsTheInputAtEveryLookWhileCodesAreQueued)
{
    backend.ready = {singles(100, 0), singles(1, 100), singles(1, 101)};
    for (int look = 1; look <= 3; look++) {
        ASSERT_TRUE(key_waiting());
        EXPECT_EQ(backend.ready.size(), 3u - look) << "look " << look;
    }
    for (int i = 0; i < 102; i++)
        ASSERT_EQ(key_read(), i) << "code " << i;
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(backend.presents, 1);  // only when no code was found
    EXPECT_EQ(backend.waits, 0);
}

TEST_F(KeyQueue, KeepsABacklogToItsBoundInOrderAndDropsWholeKeysBeyond)
{
    batch fill = singles(key_queue_cap - 1, 7);
    fill.push_back({key_extended, key_up});  // one code of room: the key is dropped whole
    fill.push_back({42});                    // fits, and fills the queue
    fill.push_back({43});                    // dropped
    backend.ready = {fill};
    ASSERT_TRUE(key_waiting());
    // Half taken, then more than that half again behind it: the ring wraps.
    for (int i = 0; i < key_queue_cap / 2; i++)
        ASSERT_EQ(key_read(), (7 + i) % 256) << "code " << i;
    backend.ready = {singles(key_queue_cap / 2 + 1, 3)};
    ASSERT_TRUE(key_waiting());
    for (int i = key_queue_cap / 2; i < key_queue_cap - 1; i++)
        ASSERT_EQ(key_read(), (7 + i) % 256) << "code " << i;
    EXPECT_EQ(key_read(), 42);
    for (int i = 0; i < key_queue_cap / 2; i++)
        ASSERT_EQ(key_read(), (3 + i) % 256) << "after the wrap, code " << i;
    EXPECT_FALSE(key_waiting()) << "more codes than the queue holds";
}

TEST_F(KeyQueue, KeyReadPresentsThenWaitsWhenNothingIsQueued)
{
    backend.later = {{{key_extended, key_down}}};
    EXPECT_EQ(key_read(), key_extended);
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.waits, 1);
    EXPECT_EQ(key_read(), key_down);  // the key's second code, without a wait
    EXPECT_EQ(backend.waits, 1);
}

}  // namespace
