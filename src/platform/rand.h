// Starting the generator again, for a new virtual run (tests, dweller-replay).
#pragma once

void rand_reset();
