#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// Asks the system to back the room a large array has reserved with huge pages. Filling tens of
// megabytes a 4 KiB page at a time means a fault for every page, each a trip into the kernel (and
// on a virtual machine often into the host as well): on the benchmark machine those faults cost
// more than the work that fills the array. Only whole 2 MiB stretches inside the array are asked
// for, pages are still made only where the array is written, and a system without huge pages
// ignores the request.
namespace huge_pages {

// Array: a std::vector or std::string.
template <class Array>
void Prefer(Array& array)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
    const std::uintptr_t end = begin + array.capacity() * sizeof(*array.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Makes array hold count value-initialised elements in room asked of huge pages.
template <class Array>
void Resize(Array& array, std::size_t count)
{
    array.reserve(count);
    Prefer(array);
    array.resize(count);
}

} // namespace huge_pages
