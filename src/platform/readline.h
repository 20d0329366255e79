// Forgetting what is left of a typed line, for a new virtual run.
#pragma once

void readline_reset();
