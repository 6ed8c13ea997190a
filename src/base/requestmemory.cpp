#include "base/requestmemory.h"

#include <cstdint>
#include <new>

namespace quorvane {
namespace {

// A plain pointer: no thread-exit cleanup, and null between requests.
thread_local std::pmr::memory_resource* current = nullptr;

constexpr size_t kFirstBlockSize = 64 * 1024;
// Blocks stop doubling here, so that the unused end of the last one stays small beside a large request.
constexpr size_t kLargestBlockSize = 1024 * 1024;

}  // namespace

std::pmr::memory_resource* RecordMemory() { return current != nullptr ? current : std::pmr::new_delete_resource(); }

RequestArena::RequestArena(void* buffer, size_t size)
    : next_(static_cast<char*>(buffer)), end_(static_cast<char*>(buffer) + size), nextBlockSize_(kFirstBlockSize) {}

RequestArena::~RequestArena() {
    while (blocks_ != nullptr) {
        Block* previous = blocks_->previous;
        ::operator delete(blocks_);
        blocks_ = previous;
    }
}

void* RequestArena::do_allocate(size_t bytes, size_t alignment) {
    if (void* at = Bump(bytes, alignment)) return at;
    return AllocateInNewBlock(bytes, alignment);
}

void* RequestArena::Bump(size_t bytes, size_t alignment) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + (alignment - 1)) & ~uintptr_t{alignment - 1};
    const auto end = reinterpret_cast<uintptr_t>(end_);
    if (at > end || bytes > end - at) return nullptr;
    next_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

RequestArena::Block* RequestArena::NewBlock(size_t size) {
    auto* block = static_cast<Block*>(::operator new(size));
    block->previous = blocks_;
    blocks_ = block;
    return block;
}

void* RequestArena::AllocateInNewBlock(size_t bytes, size_t alignment) {
    // Room for the header and the worst alignment of the piece.
    const size_t overhead = sizeof(Block) + alignment;
    if (bytes > SIZE_MAX / 2 - overhead) throw std::bad_alloc();
    if (bytes + overhead > nextBlockSize_) {
        // A piece larger than a block gets one of its own, and the current block keeps its room.
        const auto at = reinterpret_cast<uintptr_t>(NewBlock(bytes + overhead) + 1);
        return reinterpret_cast<void*>((at + (alignment - 1)) & ~uintptr_t{alignment - 1});
    }
    Block* block = NewBlock(nextBlockSize_);
    next_ = reinterpret_cast<char*>(block + 1);
    end_ = reinterpret_cast<char*>(block) + nextBlockSize_;
    if (nextBlockSize_ < kLargestBlockSize) nextBlockSize_ *= 2;
    return Bump(bytes, alignment);
}

RequestMemoryScope::RequestMemoryScope(void* buffer, size_t size) : memory_(buffer, size), outer_(current) {
    current = &memory_;
}

RequestMemoryScope::~RequestMemoryScope() { current = outer_; }

}  // namespace quorvane
