/*
 * Tests how arrays draw their storage from one shared block of memory. Each test gets a block from
 * Make and, except for the first, wraps it in an allocator that it hands to the arrays. Holds then
 * tells whether an array's data lies in the block or in ordinary memory. Since the allocators
 * share ownership of the block, a weak pointer can show when the last array lets it go.
 */
#include "core/ArrayBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The conditions are nested because a preprocessor without __has_feature cannot parse the inner
// one, even behind a false && operand.
#define VELMAR_TEST_ASAN 1
#endif
#endif

namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;

bool InBlock(const CArrayBlock& block, const void* p)
{
    return block.Holds(p);
}

TEST(ArrayBlockTest, OnlyLargeLoadsGetABlockOfWholeAlignedHugePages)
{
    EXPECT_EQ(nullptr, CArrayBlock::Make(0));
    EXPECT_EQ(nullptr, CArrayBlock::Make(CArrayBlock::kSmallest - 1));
    // One byte over a page must give two whole pages, and seven bytes short of three pages must
    // give three.
    for (const std::size_t bytes : {CArrayBlock::kSmallest, kHuge + 1, 3 * kHuge - 7}) {
        SCOPED_TRACE(bytes);
        const auto block = CArrayBlock::Make(bytes);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, block->GetSize() % kHuge);
        EXPECT_GE(block->GetSize(), bytes);
        EXPECT_LT(block->GetSize() - bytes, kHuge);
        // The first piece starts at the block's base, so it shows the block's own alignment. Its
        // single byte leaves the next free address odd, so Take(8, 8) has to skip ahead.
        void* first = block->Take(1, 1);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(first) % kHuge);
        auto* aligned = static_cast<char*>(block->Take(8, 8));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(aligned) % 8);
        EXPECT_GT(aligned, static_cast<char*>(first));
        EXPECT_EQ(nullptr, block->Take(block->GetSize(), 1)) << "more than is left";
        EXPECT_TRUE(block->Holds(aligned));
        EXPECT_FALSE(block->Holds(static_cast<char*>(first) + block->GetSize()));
    }
}

TEST(ArrayBlockTest, ArraysShareTheBlockUntilItIsFullThenTakeOrdinaryMemory)
{
    const auto block = CArrayBlock::Make(kHuge);
    ASSERT_NE(nullptr, block);
    const CArrayBlockAllocator<float> floats(block);
    // a, b and indices need 400,000 + 800,000 + 4,000 bytes of the 2,097,152, which leaves under
    // 900,000: too little for c's 1,200,000 or the grown a's 1,600,000.
    BlockArray<float> a(100000, 1.0f, floats), b(200000, 2.0f, floats);
    BlockArray<std::uint32_t> indices{CArrayBlockAllocator<std::uint32_t>(floats)};
    indices.resize(1000);
    std::iota(indices.begin(), indices.end(), 0u);
    EXPECT_TRUE(InBlock(*block, a.data()));
    EXPECT_TRUE(InBlock(*block, b.data()));
    EXPECT_TRUE(InBlock(*block, indices.data()));
    EXPECT_TRUE(a.data() + a.size() <= b.data() || b.data() + b.size() <= a.data()) << "the arrays overlap";

    BlockArray<float> c(300000, 3.0f, floats); // 1.2 MB more than the 2 MiB block has left
    EXPECT_FALSE(InBlock(*block, c.data()));
    a.resize(400000, 4.0f); // outgrows what is left: moves out, keeping what it held
    EXPECT_FALSE(InBlock(*block, a.data()));
    EXPECT_EQ(1.0f, a[0]);
    EXPECT_EQ(1.0f, a[99999]);
    EXPECT_EQ(4.0f, a.back());
    EXPECT_EQ(2.0f, b[199999]);
    EXPECT_EQ(999u, indices.back());
    EXPECT_EQ(3.0f, c[299999]);
}

TEST(ArrayBlockTest, TheBlockLivesWhileAnArrayMadeFromItDoesAndMovesWithIt)
{
    auto block = CArrayBlock::Make(kHuge);
    ASSERT_NE(nullptr, block);
    // Weak, so that watching doesn't keep the block alive; moving block into the allocator below
    // gives up the test's own reference for the same reason.
    const std::weak_ptr<CArrayBlock> watch = block;
    auto made = std::make_unique<BlockArray<float>>(1000, 5.0f, CArrayBlockAllocator<float>(std::move(block)));
    const float* room = made->data();

    // A copy is the copy's own: it takes ordinary memory, not the block's room.
    const BlockArray<float> copy = *made;
    EXPECT_FALSE(watch.lock()->Holds(copy.data()));
    EXPECT_EQ(5.0f, copy.back());

    // Moved and swapped, the block's room goes along with the block that gives it back.
    BlockArray<float> moved = std::move(*made);
    made.reset();
    EXPECT_EQ(room, moved.data());
    BlockArray<float> swapped;
    swapped.swap(moved);
    EXPECT_EQ(room, swapped.data());
    EXPECT_EQ(watch.lock(), swapped.get_allocator().GetBlock());
    EXPECT_EQ(nullptr, moved.get_allocator().GetBlock());
    moved.assign(10, 6.0f); // its new room is ordinary memory
    EXPECT_FALSE(watch.lock()->Holds(moved.data()));
    EXPECT_FALSE(watch.expired()) << "an array still lives in the block";
    EXPECT_EQ(5.0f, swapped[999]);

    // Move assignment must replace the allocator as well as the storage, or its reference would
    // keep the block alive.
    swapped = BlockArray<float>();
    EXPECT_TRUE(watch.expired()) << "the last array of the block is gone";
}

// An array in a block is guarded as one on the heap: writing past its end is caught.
TEST(ArrayBlockDeathTest, WritingPastAnArrayInABlockIsCaughtByTheAddressSanitizer)
{
#ifdef VELMAR_TEST_ASAN
    // This style runs the test program afresh for the child process instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto writePast = [] {
        const CArrayBlockAllocator<float> floats(CArrayBlock::Make(kHuge));
        BlockArray<float> first(1000, 0.0f, floats), second(1000, 0.0f, floats);
        // Volatile keeps the compiler from dropping a store that nothing reads.
        volatile float* past = first.data() + first.size();
        *past = 1.0f;
    };
    EXPECT_DEATH(writePast(), "AddressSanitizer");
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

} // namespace
