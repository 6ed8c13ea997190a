#include "model/requestmemory.h"

namespace quorvane {
namespace {

// A plain pointer: no thread-exit cleanup, and null between requests.
thread_local std::pmr::memory_resource* current = nullptr;

}  // namespace

std::pmr::memory_resource* RecordMemory() { return current != nullptr ? current : std::pmr::new_delete_resource(); }

RequestMemoryScope::RequestMemoryScope(void* buffer, size_t size)
    : memory_(buffer, size, std::pmr::new_delete_resource()), outer_(current) {
    current = &memory_;
}

RequestMemoryScope::~RequestMemoryScope() { current = outer_; }

}  // namespace quorvane
