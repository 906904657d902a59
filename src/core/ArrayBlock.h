#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Room for the arrays of one large load (a mesh's positions, normals, texture coordinates and
// indices), made as one mapping asked of huge pages. Arrays of a few hundred kilobytes to a few
// megabytes are the common size of a large mesh's parts, and each alone is too small to hold a
// whole 2 MiB page; in 4 KiB pages the first write to each page is a fault, and on the machines
// measured those faults were most of an MD3 load's time (3.3 MB took 0.74 ms in 4 KiB pages,
// where huge pages make 4 MiB in 0.07 ms). Carved one after another from a block, the arrays of
// a load share its huge pages.
//
// A block hands out room and never takes it back; it is unmapped when the last array made from
// it (the last allocator naming it) is gone. A system without huge pages ignores the request and
// the block behaves as ordinary memory.
class CArrayBlock
{
public:
    // A block of at least bytes, or null when bytes is too small to gain from huge pages (the
    // arrays then take ordinary memory) or the mapping fails.
    static std::shared_ptr<CArrayBlock> Make(std::size_t bytes);
    ~CArrayBlock();
    CArrayBlock(const CArrayBlock&) = delete;
    CArrayBlock& operator=(const CArrayBlock&) = delete;

    // The next bytes of the block, aligned to alignment (a power of two), or null when they do
    // not fit in what is left. Owned by the block: valid while it lives.
    void* Take(std::size_t bytes, std::size_t alignment);
    // Whether p points into the block.
    bool Holds(const void* p) const { return p >= m_begin && p < m_begin + m_size; }
    // The bytes the block maps.
    std::size_t GetSize() const { return m_size; }

    // Blocks are made only for loads of at least one huge page: a smaller load would take a whole
    // one for less than it holds.
    static constexpr std::size_t kSmallest = std::size_t(2) << 20;

private:
    CArrayBlock(char* begin, std::size_t size) : m_begin(begin), m_size(size) {}

    char* m_begin;
    std::size_t m_size;
    std::size_t m_used = 0;
};

// The allocator of arrays that may live in a block: one made with a block takes its room there
// while it fits, and ordinary memory otherwise; a default one always takes ordinary memory. A
// copy of an array takes ordinary memory (the block's room is for the load that made it), and a
// move or a swap takes the array's block along with it.
template <class T>
class CArrayBlockAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    CArrayBlockAllocator() noexcept = default;
    explicit CArrayBlockAllocator(std::shared_ptr<CArrayBlock> block) noexcept : m_block(std::move(block)) {}
    template <class U>
    CArrayBlockAllocator(const CArrayBlockAllocator<U>& other) noexcept : m_block(other.GetBlock())
    {
    }

    // Room for n values: in the block when there is one and they fit, else from operator new.
    T* allocate(std::size_t n)
    {
        if (m_block)
            if (void* room = m_block->Take(n * sizeof(T), alignof(T)))
                return static_cast<T*>(room);
        return std::allocator<T>().allocate(n);
    }

    // Room in the block goes back with the block; other room is deleted.
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!m_block || !m_block->Holds(p))
            std::allocator<T>().deallocate(p, n);
    }

    CArrayBlockAllocator select_on_container_copy_construction() const noexcept { return {}; }

    // The block this allocator takes room from, or null.
    const std::shared_ptr<CArrayBlock>& GetBlock() const noexcept { return m_block; }

    // Equal when each can give back what the other took: the same block, or none.
    template <class U>
    bool operator==(const CArrayBlockAllocator<U>& other) const noexcept
    {
        return m_block == other.GetBlock();
    }

private:
    std::shared_ptr<CArrayBlock> m_block;
};

// An array that may live in a block: what meshes keep their vertex data in.
template <class T>
using BlockArray = std::vector<T, CArrayBlockAllocator<T>>;
