/*
 * Adds a fixed step to the state and scrambles a copy into 32 bits.
 */
#include "Random.h"

namespace sfx {

std::uint32_t CRandom::Next()
{
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return std::uint32_t((z ^ (z >> 31)) >> 32);
}

} // namespace sfx
