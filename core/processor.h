// Code built for AVX2 beside the plain build, picked by the processor the
// program runs on.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__)
#define SELVA_LUMEN_AVX2_BUILDS 1
inline bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif
