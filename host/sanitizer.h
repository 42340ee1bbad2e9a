// SELVA_LUMEN_ASAN is 1 in AddressSanitizer builds, with GCC or clang.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SELVA_LUMEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SELVA_LUMEN_ASAN 1
#endif
#endif
#ifndef SELVA_LUMEN_ASAN
#define SELVA_LUMEN_ASAN 0
#endif
