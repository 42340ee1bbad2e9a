#include "host/allocation_stack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/platform.h"
#include "host/sanitizer.h"

#if SELVA_LUMEN_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

AllocationStack::AllocationStack(uint64_t capacity, uint64_t fail_request)
    : capacity_(rounded(capacity)), fail_request_(fail_request) {
    if (capacity_ > 0) {
        // Where size_t is 32-bit (wasm) the largest capacity is out of reach.
        if (capacity_ > SIZE_MAX) throw std::bad_alloc();
        arena_ = static_cast<uint8_t*>(allocate_aligned(GRANULE, static_cast<size_t>(capacity_)));
        if (!arena_) throw std::bad_alloc();
        // Only what a block asked for may be touched: the sanitizers then
        // catch an effect running past the end of its buffer.
        POISON(arena_, capacity_);
    }
    blocks_.reserve(64);
}

AllocationStack::~AllocationStack() {
    if (arena_) {
        UNPOISON(arena_, capacity_);
        free_aligned(arena_);
    }
}

AllocResult AllocationStack::allocate(uint32_t size) {
    ++requests_;
    const uint64_t need = rounded(size);
    if (requests_ == fail_request_ || need > capacity_ - top_) return {false, nullptr};
    uint8_t* p = arena_ + top_;
    blocks_.push_back({top_, need});
    top_ += need;
    UNPOISON(p, size);
    // A fresh block reads 0, whatever a block freed before left there, so a
    // buffer read before it is written (the TextureBuffer around the light
    // map) gives the same show on every run.
    std::memset(p, 0, size);
    return {true, p};
}

bool AllocationStack::free_last() {
    if (blocks_.empty()) return false;
    const Block b = blocks_.back();
    blocks_.pop_back();
    POISON(arena_ + b.offset, b.size);
    top_ = b.offset;
    return true;
}

void AllocationStack::reset() {
    while (free_last()) {
    }
    requests_ = 0;
}
