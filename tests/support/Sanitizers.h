#pragma once

// Whether the process runs under a sanitizer's allocator, which writes and maps memory as the C library's does not.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BQ_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BQ_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace bqtest {

#ifdef BQ_SANITIZER_ALLOCATOR
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif

} // namespace bqtest
