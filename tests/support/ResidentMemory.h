#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace test {

// Whether this build runs under AddressSanitizer, whose quarantine of freed memory makes the
// resident size grow whatever the engine does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// Whether the resident size follows what the program holds: not under AddressSanitizer nor under
// valgrind, which both keep freed blocks back for a while.
inline bool ResidentSizeIsMeaningful()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return !kAddressSanitizer && (preload == nullptr || std::strstr(preload, "vgpreload") == nullptr);
}

// What the process holds in memory now, in KB.
inline long ResidentKB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

} // namespace test
