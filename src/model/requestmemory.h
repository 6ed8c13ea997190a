#pragma once
// Memory for the records of one request, released all at once when the request ends.
//
// Records made while a scope is open on the calling thread take their item storage from it, others
// from the heap. The scope lives in the call's own stack frame: a record made in it must not outlive
// it (a copy may: copies live on the heap).

#include <cstddef>
#include <memory_resource>

namespace quorvane {

// Where records allocate now: the open scope's memory, else the heap.
std::pmr::memory_resource* RecordMemory();

class RequestMemoryScope {
public:
    // `buffer` serves first; more comes from the heap when it is used up.
    RequestMemoryScope(void* buffer, size_t size);
    ~RequestMemoryScope();
    RequestMemoryScope(const RequestMemoryScope&) = delete;
    RequestMemoryScope& operator=(const RequestMemoryScope&) = delete;

private:
    std::pmr::monotonic_buffer_resource memory_;
    std::pmr::memory_resource* outer_;
};

}  // namespace quorvane
