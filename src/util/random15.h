// The module's own source of 15-bit random numbers (0 to 32767), used for random symbol rotation.
//
// State:
//   random15_state  the generator's seed; 1 at load, set by random15_seed.
#pragma once

constexpr int kRandom15Range = 32768;  // values are 0 .. kRandom15Range - 1

void random15_seed(unsigned int seed);
int random15_next();
