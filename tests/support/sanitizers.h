#pragma once
// Whether the build runs under AddressSanitizer or ThreadSanitizer, whose allocators and stack frames
// are not those of a plain build.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVANE_SANITIZED 1
#endif
