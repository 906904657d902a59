#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

// Room for the large arrays the loaders fill (meshes, terrain, files read whole). Fresh memory is the larger part of a large
// load's cost on the machines measured: the first write to each 4 KiB page is a fault, a trip
// into the kernel (and on a virtual machine into the host), and filling 16 MiB a page at a time
// took 50 ms where the same in 2 MiB pages took 7 ms. Asking for all its 4 KiB pages in one
// call spared the trap of each fault but not all of its cost (28 ms in one trial, no better in
// another), so arrays too small for a huge page of their own share one in a CArrayBlock
// instead. A system that does not know the request ignores it.
namespace large_arrays {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Asks the system to back the whole 2 MiB stretches inside [data, data + bytes) with huge
// pages. Pages are still made only where the array is written; only stretches wholly inside
// the array are asked for, so its neighbours' memory is left alone.
inline void PreferHugePages(const void* data, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The room array (a std::vector or std::string) has reserved, asked of huge pages.
template <class Array>
void PreferHugePages(Array& array)
{
    PreferHugePages(array.data(), array.capacity() * sizeof(*array.data()));
}

// Makes array (a std::vector or std::string) hold count value-initialised elements in room asked
// of huge pages; its pages are made as it is written.
template <class Array>
void Resize(Array& array, std::size_t count)
{
    array.reserve(count);
    PreferHugePages(array);
    array.resize(count);
}

} // namespace large_arrays
