// The fiber on Windows: the system's own fibers. Their registers are kept
// where the system chooses, so they cannot be copied (fiber_copyable).
#include <windows.h>

#include <cstdlib>

#include "fiber.h"

namespace {

// The program's deepest stack with a game on it is about half a megabyte
// (the game record).
constexpr SIZE_T stack_size = 16u << 20;

struct {
    LPVOID caller;  // the thread, made a fiber the first time
    LPVOID fiber;
    LPVOID dropped; // a fiber left for good, deleted once another runs
    void (*body)();
} f;

void WINAPI run_body(LPVOID)
{
    f.body();
    fiber_now.done = true;
    fiber_now.inside = false;
    // A fiber may not delete itself: the next one made does it.
    for (;;)
        SwitchToFiber(f.caller);
}

}  // namespace

void fiber_make(void (*body)())
{
    if (!f.caller) {
        f.caller = ConvertThreadToFiber(nullptr);
        if (!f.caller)
            std::abort();
    }
    if (f.fiber)
        DeleteFiber(f.fiber);
    f.body = body;
    fiber_now.done = false;
    fiber_now.inside = false;
    f.fiber = CreateFiberEx(0, stack_size, FIBER_FLAG_FLOAT_SWITCH, run_body, nullptr);
    if (!f.fiber)
        std::abort();
}

void fiber_resume()
{
    if (fiber_now.done || fiber_now.inside)
        return;
    fiber_now.inside = true;
    SwitchToFiber(f.fiber);
}

void fiber_pause()
{
    fiber_now.inside = false;
    SwitchToFiber(f.caller);
}

bool fiber_copyable()
{
    return false;
}

bool fiber_copy(tfiber_copy&)
{
    return false;
}

void fiber_restore(const tfiber_copy&) {}
