#include "math/Random.h"

#include <cstdlib>

int RandomValue()
{
    // The high bits: the low bits of some generators repeat quickly.
    return int(std::rand() / (RAND_MAX / (kRandomMax + 1) + 1));
}
