#pragma once
// Which sanitizer a test program is built with. GCC names them with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang (before 15) only through
// __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define LV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define LV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LV_THREAD_SANITIZER 1
#endif
#endif
