#include "util/random15.h"

#include <cstdint>

namespace {
uint32_t random15_state = 1;
}

void random15_seed(unsigned int seed)
{
    random15_state = seed;
}

// Linear congruential steps; the upper bits are the better ones, so bits 16..30 are returned.
int random15_next()
{
    random15_state = random15_state * 1103515245u + 12345u;
    return static_cast<int>((random15_state >> 16) & 0x7fffu);
}
