#pragma once
// A buffer whose last byte sits right before a page with no access: any write past it faults.

#include <cstddef>

namespace quorvane::testing {

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size);
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    ~GuardedBuffer();

    // Null for a size of 0: the guard page itself would follow.
    char* data() { return size_ == 0 ? nullptr : data_; }
    size_t size() const { return size_; }

private:
    char* base_ = nullptr;
    size_t mapped_ = 0;
    char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace quorvane::testing
