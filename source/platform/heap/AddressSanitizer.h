#pragma once

// MAHJONGG_ADDRESS_SANITIZER is 1 in a unit that AddressSanitizer instruments, else 0: g++ says so
// with __SANITIZE_ADDRESS__, clang 14 only through __has_feature, and code that asked g++ alone
// took the sanitizer's allocator for the C library's under clang.
#if defined(__SANITIZE_ADDRESS__)
#define MAHJONGG_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAHJONGG_ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(MAHJONGG_ADDRESS_SANITIZER)
#define MAHJONGG_ADDRESS_SANITIZER 0
#endif
