#include "core/ArrayBlock.h"

#include "core/LargeArrays.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAR_ARRAY_BLOCK_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VELMAR_ARRAY_BLOCK_ASAN 1
#endif

#ifdef VELMAR_ARRAY_BLOCK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer, what the block has not handed out, and a gap after each piece, stay
// poisoned, so that reading or writing past an array's end is caught as it would be between two
// arrays of the heap.
#ifdef VELMAR_ARRAY_BLOCK_ASAN
constexpr std::size_t kGap = 64;
void Poison(const void* at, std::size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(at, bytes);
}
void Unpoison(const void* at, std::size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
}
#else
constexpr std::size_t kGap = 0;
void Poison(const void*, std::size_t) {}
void Unpoison(const void*, std::size_t) {}
#endif

} // namespace

std::shared_ptr<CArrayBlock> CArrayBlock::Make(std::size_t bytes)
{
    if (bytes < kSmallest || bytes > (std::size_t(1) << 40))
        return nullptr;
    // Mapped in whole huge pages, one longer than asked, then trimmed to start on one.
    const std::size_t huge = large_arrays::kHugePage;
    const std::size_t size = (bytes + huge - 1) & ~(huge - 1);
    // A huge page is made whole when it is first written, so the last one is asked for only when
    // at least half of it is to be used: a block then takes at most half a huge page more than it
    // was asked for, and a third more at worst. The rest of a short last page is made in 4 KiB pages.
    const std::size_t whole = bytes & ~(huge - 1);
    const std::size_t hugeBytes = bytes - whole >= huge / 2 ? size : whole;
    void* mapped = mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t begin = (at + huge - 1) & ~std::uintptr_t(huge - 1);
    if (begin > at)
        munmap(mapped, begin - at);
    if (const std::uintptr_t after = at + size + huge - (begin + size); after > 0)
        munmap(reinterpret_cast<void*>(begin + size), after);
    madvise(reinterpret_cast<void*>(begin), hugeBytes, MADV_HUGEPAGE);
    Poison(reinterpret_cast<void*>(begin), size);
    return std::shared_ptr<CArrayBlock>(new CArrayBlock(reinterpret_cast<char*>(begin), size));
}

CArrayBlock::~CArrayBlock()
{
    Unpoison(m_begin, m_size);
    munmap(m_begin, m_size);
}

void* CArrayBlock::Take(std::size_t bytes, std::size_t alignment)
{
    const std::size_t start = (m_used + alignment - 1) & ~(alignment - 1);
    if (start > m_size || bytes > m_size - start)
        return nullptr;
    m_used = std::min(m_size, start + bytes + kGap);
    Unpoison(m_begin + start, bytes);
    return m_begin + start;
}
