#pragma once
// The most heap a thread holds at once while it runs some code: for bounds on what a call may take.

#include <cstddef>

namespace quorvane::testing {

// Counts what the calling thread takes from the heap and gives back while the object lives, from
// nothing; other threads are not counted. With a sanitizer every allocation counts, otherwise what
// goes through operator new and delete (everything but RapidJSON's parser stack).
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The most bytes held at once so far.
    size_t Bytes() const;
};

// What one call of CS_Process may hold on the heap at once: a multiple of its request and response
// sizes, past a first few blocks of the request's memory.
constexpr size_t CallHeapBound(size_t requestBytes, size_t responseBytes) {
    return 128 * (requestBytes + responseBytes) + (1u << 20);
}

}  // namespace quorvane::testing
