// Where the fiber stands: the same on every system.
#include "fiber.h"

tfiber_now fiber_now;

bool fiber_inside()
{
    return fiber_now.inside;
}

bool fiber_done()
{
    return fiber_now.done;
}
