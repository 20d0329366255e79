// The fiber in the browser: Emscripten's fibers, over ASYNCIFY, which keeps
// a paused fiber's frames in a buffer of ours beside its stack. Both are our
// memory, so a paused fiber copies as plain bytes, and the program's real
// waits (its sleeps in the page) work inside the fiber too.
#include <emscripten/fiber.h>

#include <cstdlib>
#include <cstring>

#include "fiber.h"

namespace {

// The program's deepest stack with a game on it is about half a megabyte
// (the game record); the frames ASYNCIFY keeps of a paused fiber are small.
constexpr size_t stack_size = 4u << 20;
constexpr size_t frames_size = 1u << 20;

struct {
    unsigned char* stack;
    unsigned char* frames;
    emscripten_fiber_t fiber;
    emscripten_fiber_t caller;
    unsigned char caller_frames[64 * 1024];
    void (*body)();
} f;

void run_body(void*)
{
    f.body();
    fiber_now.done = true;
    fiber_now.inside = false;
    emscripten_fiber_swap(&f.fiber, &f.caller);
}

}  // namespace

void fiber_make(void (*body)())
{
    if (!f.stack) {
        f.stack = static_cast<unsigned char*>(std::malloc(stack_size));
        f.frames = static_cast<unsigned char*>(std::malloc(frames_size));
        if (!f.stack || !f.frames)
            std::abort();
        emscripten_fiber_init_from_current_context(&f.caller, f.caller_frames, sizeof f.caller_frames);
    }
    f.body = body;
    fiber_now.done = false;
    fiber_now.inside = false;
    emscripten_fiber_init(&f.fiber, run_body, nullptr, f.stack, stack_size, f.frames, frames_size);
}

void fiber_resume()
{
    if (fiber_now.done || fiber_now.inside)
        return;
    fiber_now.inside = true;
    emscripten_fiber_swap(&f.caller, &f.fiber);
}

void fiber_pause()
{
    fiber_now.inside = false;
    emscripten_fiber_swap(&f.fiber, &f.caller);
}

bool fiber_copyable()
{
    return true;
}

// The fiber's record says where its stack and its saved frames end.
bool fiber_copy(tfiber_copy& copy)
{
    const unsigned char* deepest = static_cast<const unsigned char*>(f.fiber.stack_ptr);
    const size_t n = static_cast<size_t>(f.stack + stack_size - deepest);
    copy.stack.assign(deepest, deepest + n);
    const unsigned char* frames_end = static_cast<const unsigned char*>(f.fiber.asyncify_data.stack_ptr);
    const size_t frames = static_cast<size_t>(frames_end - f.frames);
    copy.more.resize(sizeof f.fiber + frames);
    std::memcpy(copy.more.data(), &f.fiber, sizeof f.fiber);
    std::memcpy(copy.more.data() + sizeof f.fiber, f.frames, frames);
    return true;
}

void fiber_restore(const tfiber_copy& copy)
{
    std::memcpy(f.stack + stack_size - copy.stack.size(), copy.stack.data(), copy.stack.size());
    std::memcpy(&f.fiber, copy.more.data(), sizeof f.fiber);
    std::memcpy(f.frames, copy.more.data() + sizeof f.fiber, copy.more.size() - sizeof f.fiber);
    fiber_now.done = false;
    fiber_now.inside = false;
}
