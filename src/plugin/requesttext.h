#pragma once
// A request copied so that the parser can decode its texts in place: what is read from it then points
// into the copy instead of holding copies of its own, and the caller's text stays untouched.

#include <cstddef>
#include <cstring>
#include <memory_resource>

namespace quorvane {

// The copy comes from `memory`, a request's own as a rule, and must outlive everything read from it.
class RequestText {
public:
    RequestText(const char* request, std::pmr::memory_resource* memory)
        : memory_(memory), size_(std::strlen(request) + 1) {
        text_ = static_cast<char*>(memory_->allocate(size_, 1));
        std::memcpy(text_, request, size_);
    }
    ~RequestText() { memory_->deallocate(text_, size_, 1); }
    RequestText(const RequestText&) = delete;
    RequestText& operator=(const RequestText&) = delete;

    char* Get() { return text_; }

private:
    std::pmr::memory_resource* memory_;
    size_t size_;  // with the terminating NUL
    char* text_;
};

}  // namespace quorvane
