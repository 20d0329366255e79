// A second flow of control on a stack of its own, for the program when
// something else drives it: the runner of a scripted run, the watcher, the
// browser page. The program runs in the fiber until a wait of its backend
// pauses it; the caller resumes it, or never does, which leaves that run of
// the program for good without unwinding it (the program holds nothing on
// the heap while it waits, so nothing is lost). One fiber at a time.
//
// Written once per system: ucontext on POSIX (fiber_posix.cpp), the fibers of
// Windows (fiber_win32.cpp) and of Emscripten (fiber_web.cpp).
#pragma once

#include <cstddef>
#include <vector>

// Makes the fiber afresh, on its stack, to run body once resumed; a fiber
// made before is dropped where it stands.
void fiber_make(void (*body)());
// Runs the fiber until it pauses or its body returns (then it is done and
// may not be resumed). From outside the fiber only.
void fiber_resume();
// From inside the fiber: back to the caller of fiber_resume, until it is
// resumed.
void fiber_pause();
// Where the fiber stands, as each system's switches keep it (fiber.cpp).
struct tfiber_now {
    bool inside;  // running its body, not paused (code that may run in it or outside asks)
    bool done;    // its body has returned
};
extern tfiber_now fiber_now;
bool fiber_inside();
bool fiber_done();

// --- copies of a paused fiber (the watcher's seeks) ----------------------------
//
// Where the system lets the fiber's registers be kept as data (POSIX, the
// browser), a paused fiber can be copied whole, its stack and its registers,
// and put back later: resumed, it goes on from the moment of the copy. The
// memory the program's state lives in besides (its globals) is the caller's
// to copy.

// The fiber as fiber_copy took it: the part of its stack in use and its
// registers, as bytes.
struct tfiber_copy {
    std::vector<unsigned char> stack;  // the stack's top bytes, from the deepest in use
    std::vector<unsigned char> more;   // the rest the system keeps (registers, saved frames)
};
// Can fibers be copied here?
bool fiber_copyable();
// Copies the paused fiber into copy; false where fibers cannot be copied.
bool fiber_copy(tfiber_copy& copy);
// Puts a copy of this fiber back: it is paused where the copy was taken.
void fiber_restore(const tfiber_copy& copy);
