#include "host/allocation_stack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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
        bool zeroed = false;
        arena_ = static_cast<uint8_t*>(allocate_arena(static_cast<size_t>(capacity_), zeroed));
        if (!arena_) throw std::bad_alloc();
        written_ = zeroed ? 0 : capacity_;
        // Only what a block asked for may be touched: the sanitizers then
        // catch an effect running past the end of its buffer.
        POISON(arena_, capacity_);
    }
    blocks_.reserve(64);
}

AllocationStack::~AllocationStack() {
    if (arena_) {
        UNPOISON(arena_, capacity_);
        free_arena(arena_, static_cast<size_t>(capacity_));
    }
}

AllocationStack::AllocationStack(AllocationStack&& other) noexcept : capacity_(0), fail_request_(0) {
    *this = std::move(other);
}

AllocationStack& AllocationStack::operator=(AllocationStack&& other) noexcept {
    std::swap(arena_, other.arena_);
    std::swap(capacity_, other.capacity_);
    std::swap(fail_request_, other.fail_request_);
    std::swap(requests_, other.requests_);
    std::swap(top_, other.top_);
    std::swap(written_, other.written_);
    blocks_.swap(other.blocks_);
    return *this;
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
    // map) gives the same show on every run. Memory never handed out still
    // reads 0: left untouched, its pages cost nothing until they are used
    // (the mesh buffers' largest part never is).
    const uint64_t offset = top_ - need;
    if (offset < written_) std::memset(p, 0, static_cast<size_t>(std::min<uint64_t>(size, written_ - offset)));
    written_ = std::max(written_, top_);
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
