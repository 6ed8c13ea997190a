#pragma once
// Memory for the records of one request, released all at once when the request ends.
//
// Records take their item storage from the scope open on the calling thread, or from the heap
// outside any scope. The scope lives in the call's own stack frame, so nothing outlives the request.

#include <memory_resource>

namespace quorvane {

// Where records allocate now: the open scope's memory, else the heap.
std::pmr::memory_resource* RecordMemory();

class RequestMemoryScope {
public:
    RequestMemoryScope();
    ~RequestMemoryScope();
    RequestMemoryScope(const RequestMemoryScope&) = delete;
    RequestMemoryScope& operator=(const RequestMemoryScope&) = delete;

private:
    std::pmr::monotonic_buffer_resource memory_;
    std::pmr::memory_resource* outer_;
};

}  // namespace quorvane
