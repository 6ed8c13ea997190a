#include "support/heappeak.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/sanitizers.h"

#if !defined(QUORVANE_SANITIZED)
#include <malloc.h>
#endif

namespace quorvane::testing {
namespace {

// Plain values, so that counting itself never allocates.
thread_local bool counting = false;
thread_local int64_t held = 0;
thread_local int64_t most = 0;

void Took(size_t bytes) {
    held += static_cast<int64_t>(bytes);
    if (held > most) most = held;
}

void GaveBack(size_t bytes) { held -= static_cast<int64_t>(bytes); }

#if !defined(QUORVANE_SANITIZED)
size_t BlockSize(void* block) {
#if defined(_WIN32)
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}
#endif

}  // namespace

HeapPeak::HeapPeak() {
    held = 0;
    most = 0;
    counting = true;
}

HeapPeak::~HeapPeak() { counting = false; }

size_t HeapPeak::Bytes() const { return static_cast<size_t>(most); }

}  // namespace quorvane::testing

#if defined(QUORVANE_SANITIZED)

// The sanitizer's allocator runs these for every allocation, operator new's and malloc's alike.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);

namespace {

void OnMalloc(const volatile void*, size_t size) {
    if (quorvane::testing::counting) quorvane::testing::Took(size);
}

void OnFree(const volatile void* block) {
    if (quorvane::testing::counting && block != nullptr)
        quorvane::testing::GaveBack(__sanitizer_get_allocated_size(block));
}

[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

#else

// The replaceable forms; the library's array and nothrow forms call these.
void* operator new(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (quorvane::testing::counting) quorvane::testing::Took(quorvane::testing::BlockSize(block));
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr && quorvane::testing::counting)
        quorvane::testing::GaveBack(quorvane::testing::BlockSize(block));
    std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

#endif
