// The fiber on POSIX: a ucontext made once with makecontext, and switches
// with getcontext and setcontext (a swapcontext would cost the same; this way
// AddressSanitizer's switch annotations are the only thing it needs to know).
// The registers live in a ucontext_t of our own, so a paused fiber copies
// as plain bytes.
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#define DWELLER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DWELLER_ASAN 1
#endif
#endif
#ifdef DWELLER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The program's deepest stack with a game on it is about half a megabyte
// (the game record); the sanitizers' red zones take more. Only the pages it
// touches take memory.
constexpr size_t stack_size = 16u << 20;

// Below the deepest local of a paused fiber lie the frame of getcontext and
// the red zone of the System V ABI: copied too.
constexpr size_t below_pause = 4096;

struct {
    unsigned char* stack;
    ucontext_t fiber;    // where the fiber goes on when resumed
    ucontext_t caller;   // where fiber_resume goes on when the fiber pauses
    void (*body)();
    unsigned char* deepest;  // a paused fiber's stack in use starts here
    // What AddressSanitizer is told at each switch: the fake stacks of the
    // two flows, and the caller's stack, learned when the fiber starts.
    void* caller_fake;
    void* fiber_fake;
    const void* caller_bottom;
    size_t caller_size;
} f;

// Before a switch: from the flow that saves its state in *fake to the stack
// at bottom.
void start_switch(void** fake, const void* bottom, size_t size)
{
#ifdef DWELLER_ASAN
    __sanitizer_start_switch_fiber(fake, bottom, size);
#else
    (void)fake;
    (void)bottom;
    (void)size;
#endif
}

// After a switch, in the flow that saved its state in fake; in the fiber,
// learns the caller's stack.
void finish_switch(void* fake, bool in_fiber)
{
#ifdef DWELLER_ASAN
    if (in_fiber)
        __sanitizer_finish_switch_fiber(fake, &f.caller_bottom, &f.caller_size);
    else
        __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
    (void)fake;
    (void)in_fiber;
#endif
}

// Saves where this flow goes on in from, then continues at to; returns once
// something continues at from again.
void switch_to(ucontext_t* from, const ucontext_t* to)
{
    volatile bool back = false;
    getcontext(from);
    if (!back) {
        back = true;
        setcontext(to);
    }
}

void run_body()
{
    finish_switch(nullptr, true);
    f.body();
    fiber_now.done = true;
    fiber_now.inside = false;
    start_switch(nullptr, f.caller_bottom, f.caller_size);  // this stack is left for good
    setcontext(&f.caller);
}

}  // namespace

void fiber_make(void (*body)())
{
    if (!f.stack) {
        void* memory = mmap(nullptr, stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            std::abort();
        f.stack = static_cast<unsigned char*>(memory);
    }
    f.body = body;
    fiber_now.done = false;
    fiber_now.inside = false;
    f.fiber_fake = nullptr;
    getcontext(&f.fiber);
    f.fiber.uc_stack.ss_sp = f.stack;
    f.fiber.uc_stack.ss_size = stack_size;
    f.fiber.uc_link = nullptr;
    makecontext(&f.fiber, run_body, 0);
#ifdef DWELLER_ASAN
    // What a dropped fiber left poisoned is no longer anyone's.
    __asan_unpoison_memory_region(f.stack, stack_size);
#endif
}

void fiber_resume()
{
    if (fiber_now.done || fiber_now.inside)
        return;
    fiber_now.inside = true;
    start_switch(&f.caller_fake, f.stack, stack_size);
    switch_to(&f.caller, &f.fiber);
    finish_switch(f.caller_fake, false);
}

void fiber_pause()
{
    unsigned char here;
    f.deepest = &here;
    fiber_now.inside = false;
    start_switch(&f.fiber_fake, f.caller_bottom, f.caller_size);
    switch_to(&f.fiber, &f.caller);
    finish_switch(f.fiber_fake, true);
}

bool fiber_copyable()
{
    return true;
}

#ifdef DWELLER_ASAN
// The red zones between a paused fiber's locals are poisoned: its bytes are
// read and written past the sanitizer.
__attribute__((no_sanitize("address")))
#endif
static void copy_bytes(unsigned char* to, const unsigned char* from, size_t n)
{
    for (size_t i = 0; i < n; i++)
        to[i] = from[i];
}

bool fiber_copy(tfiber_copy& copy)
{
    unsigned char* start = f.deepest - below_pause;
    if (start < f.stack)
        start = f.stack;
    const size_t n = static_cast<size_t>(f.stack + stack_size - start);
    copy.stack.resize(n);
    copy_bytes(copy.stack.data(), start, n);
    copy.more.resize(sizeof f.fiber + sizeof f.deepest);
    std::memcpy(copy.more.data(), &f.fiber, sizeof f.fiber);
    std::memcpy(copy.more.data() + sizeof f.fiber, &f.deepest, sizeof f.deepest);
    return true;
}

void fiber_restore(const tfiber_copy& copy)
{
#ifdef DWELLER_ASAN
    __asan_unpoison_memory_region(f.stack, stack_size);
#endif
    copy_bytes(f.stack + stack_size - copy.stack.size(), copy.stack.data(), copy.stack.size());
    // The registers point into the fiber's own stack and into f.fiber itself
    // (its saved floating-point state): put back in the same places, they
    // hold again.
    std::memcpy(&f.fiber, copy.more.data(), sizeof f.fiber);
    std::memcpy(&f.deepest, copy.more.data() + sizeof f.fiber, sizeof f.deepest);
    fiber_now.done = false;
    fiber_now.inside = false;
}
