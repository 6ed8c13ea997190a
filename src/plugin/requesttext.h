#pragma once
// A request copied so that the parser can decode its texts in place: what is read from it then points
// into the copy instead of holding copies of its own, and the caller's text stays untouched.

#include <cstddef>
#include <cstring>
#include <memory>

namespace quorvane {

// A usual request fits in the buffer inside the object, which lives on the caller's stack; a longer
// one is copied to the heap. The copy must outlive everything read from it.
class RequestText {
public:
    explicit RequestText(const char* request) {
        size_ = std::strlen(request);
        const size_t size = size_ + 1;
        if (size > sizeof buffer_) {
            heap_.reset(new char[size]);
            text_ = heap_.get();
        }
        std::memcpy(text_, request, size);
    }
    RequestText(const RequestText&) = delete;
    RequestText& operator=(const RequestText&) = delete;

    char* Get() { return text_; }
    // Without the terminating NUL.
    size_t Size() const { return size_; }

private:
    char buffer_[8 * 1024];
    std::unique_ptr<char[]> heap_;
    char* text_ = buffer_;
    size_t size_;
};

}  // namespace quorvane
