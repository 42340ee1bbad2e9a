/*
 * Checks a stack allocator that hands out adjacent blocks in 4 KiB units from a fixed capacity and
 * takes back the newest first. Each test builds its own stacks, so no state passes between them.
 * Addresses show that a freed block is reused, and its bytes that it comes back zeroed.
 */
#include "host/allocation_stack.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(AllocationStack, RoundsTo4KiBAndFreesLastInFirstOut) {
    AllocationStack stack(1 << 20);
    const AllocResult a = stack.allocate(1);
    const AllocResult b = stack.allocate(4096);
    const AllocResult c = stack.allocate(4097);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_EQ(b.address - a.address, 4096);
    EXPECT_EQ(c.address - b.address, 4096);
    // 1 and 4096 bytes take one unit each, 4097 takes two: 16384 in all.
    EXPECT_EQ(stack.bytes_held(), 4096u + 4096u + 8192u);
    EXPECT_TRUE(stack.free_last());
    const AllocResult d = stack.allocate(100);
    EXPECT_EQ(d.address, c.address);  // the freed top is handed out again
    EXPECT_TRUE(stack.free_last());
    EXPECT_TRUE(stack.free_last());
    EXPECT_TRUE(stack.free_last());
    // a, b and d are gone, so a fourth free reports false.
    EXPECT_FALSE(stack.free_last());
    EXPECT_EQ(stack.bytes_held(), 0u);
}

TEST(AllocationStack, FailsWhenFullOrOnTheChosenRequest) {
    AllocationStack full(8192);
    EXPECT_TRUE(full.allocate(8192).ok);
    const AllocResult none = full.allocate(1);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.address, nullptr);

    // The second argument picks the failing request, counted from 1; room is plentiful here.
    AllocationStack chosen(1 << 20, 2);
    EXPECT_TRUE(chosen.allocate(10).ok);
    EXPECT_FALSE(chosen.allocate(10).ok);
    EXPECT_TRUE(chosen.allocate(10).ok);
    // The failed request is counted but holds no block.
    EXPECT_EQ(chosen.requests(), 3u);
    EXPECT_EQ(chosen.blocks_held(), 2u);
}

TEST(AllocationStack, AFreshBlockReadsZeroWhateverAFreedOneLeft) {
    AllocationStack stack(1 << 20);
    const AllocResult a = stack.allocate(10000);
    ASSERT_TRUE(a.ok);
    std::fill(a.address, a.address + 10000, uint8_t{0xA5});
    EXPECT_TRUE(stack.free_last());
    const AllocResult b = stack.allocate(10000);
    // Zeros prove nothing unless this is the memory just dirtied.
    ASSERT_EQ(b.address, a.address);
    EXPECT_TRUE(std::all_of(b.address, b.address + 10000, [](uint8_t v) { return v == 0; }));

    // Two blocks written, freed, then one block across both and the memory
    // never handed out beyond them.
    const AllocResult c = stack.allocate(5000);
    ASSERT_TRUE(c.ok);
    std::fill(b.address, b.address + 10000, uint8_t{0x5A});
    std::fill(c.address, c.address + 5000, uint8_t{0x5A});
    EXPECT_TRUE(stack.free_last());
    EXPECT_TRUE(stack.free_last());
    // The freed blocks span 12288 + 8192 = 20480 bytes, so 200000 runs well past them.
    const AllocResult d = stack.allocate(200000);
    ASSERT_EQ(d.address, a.address);
    EXPECT_TRUE(std::all_of(d.address, d.address + 200000, [](uint8_t v) { return v == 0; }));
}
