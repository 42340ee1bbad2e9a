// The host's memory: one arena handed out as a strictly last-in first-out
// stack of blocks, sizes rounded up to 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AllocResult {
    bool ok;
    uint8_t* address;  // nullptr on failure
};

class AllocationStack {
public:
    static constexpr uint32_t GRANULE = 4096;

    // `fail_request`: the N-th request (1-based) fails; 0 = none.
    explicit AllocationStack(uint64_t capacity, uint64_t fail_request = 0);
    ~AllocationStack();
    AllocationStack(const AllocationStack&) = delete;
    AllocationStack& operator=(const AllocationStack&) = delete;
    // A run made afresh takes the new arena; the old one goes with the other.
    AllocationStack(AllocationStack&& other) noexcept;
    AllocationStack& operator=(AllocationStack&& other) noexcept;

    AllocResult allocate(uint32_t size);
    // Frees the most recent block still held; false when none is held.
    bool free_last();

    size_t blocks_held() const { return blocks_.size(); }
    uint64_t bytes_held() const { return top_; }
    uint64_t requests() const { return requests_; }
    uint64_t capacity() const { return capacity_; }
    static uint64_t rounded(uint64_t size) { return (size + GRANULE - 1) / GRANULE * GRANULE; }

private:
    struct Block {
        uint64_t offset;
        uint64_t size;
    };
    uint8_t* arena_ = nullptr;
    uint64_t capacity_;
    uint64_t fail_request_;
    uint64_t requests_ = 0;
    uint64_t top_ = 0;
    // Bytes from the arena's start that may have been written: beyond them
    // it still reads 0 as the system gave it.
    uint64_t written_ = 0;
    std::vector<Block> blocks_;
};
