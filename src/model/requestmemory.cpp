#include "model/requestmemory.h"

namespace quorvane {
namespace {

// A plain pointer: no thread-exit cleanup, and null between requests.
thread_local std::pmr::memory_resource* current = nullptr;

constexpr size_t kFirstBlock = 32 * 1024;

}  // namespace

std::pmr::memory_resource* RecordMemory() { return current != nullptr ? current : std::pmr::new_delete_resource(); }

RequestMemoryScope::RequestMemoryScope() : memory_(kFirstBlock, std::pmr::new_delete_resource()), outer_(current) {
    current = &memory_;
}

RequestMemoryScope::~RequestMemoryScope() { current = outer_; }

}  // namespace quorvane
