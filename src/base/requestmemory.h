#pragma once
// Memory for the records of one request, released all at once when the request ends.
//
//   alignas(std::max_align_t) char buffer[16 * 1024];
//   RequestMemoryScope scope(buffer, sizeof buffer);   // records made from here on use it
//   Spell spell;                                       // must not outlive the scope
//
// Records made while a scope is open on the calling thread take their item storage from it, others
// from the heap. The scope lives in the call's own stack frame: a record made in it must not outlive
// it (a copy may: copies live on the heap). Pointers into the memory stay valid until the scope
// ends. Threads: a scope belongs to the thread that opened it, and each thread has its own.

#include <cstddef>
#include <memory_resource>
#include <typeinfo>

namespace quorvane {

// Where records allocate now: the open scope's memory, else the heap.
std::pmr::memory_resource* RecordMemory();

// Bump allocation over a caller's buffer, then over heap blocks each twice the size of the last up to
// a megabyte, a piece larger than the next block in a block of its own; nothing is given back before
// the arena ends.
class RequestArena final : public std::pmr::memory_resource {
public:
    RequestArena(void* buffer, size_t size);
    ~RequestArena() override;
    RequestArena(const RequestArena&) = delete;
    RequestArena& operator=(const RequestArena&) = delete;

private:
    struct Block {
        Block* previous;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    // Null when the current buffer or block has no room for the piece.
    void* Bump(size_t bytes, size_t alignment);
    // A new block, and the piece from it. Out of line, so that the common bump saves no registers.
    [[gnu::noinline]] void* AllocateInNewBlock(size_t bytes, size_t alignment);
    Block* NewBlock(size_t size);

    char* next_;
    char* end_;
    Block* blocks_ = nullptr;
    size_t nextBlockSize_;
};

// Whether blocks from `memory` are to be handed back one by one; a request's memory frees them all when it ends.
inline bool TakesBackEachBlock(const std::pmr::memory_resource* memory) {
    return typeid(*memory) != typeid(RequestArena);
}

class RequestMemoryScope {
public:
    // `buffer` serves first; more comes from the heap when it is used up.
    RequestMemoryScope(void* buffer, size_t size);
    ~RequestMemoryScope();
    RequestMemoryScope(const RequestMemoryScope&) = delete;
    RequestMemoryScope& operator=(const RequestMemoryScope&) = delete;

private:
    RequestArena memory_;
    std::pmr::memory_resource* outer_;
};

}  // namespace quorvane
