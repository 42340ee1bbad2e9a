// Code built for AVX2 beside the plain build, picked by the processor the
// program runs on.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__)
#define SELVA_LUMEN_AVX2_BUILDS 1
inline bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

// `body` built for AVX2: a lambda marked always_inline, so that its code is
// compiled here with AVX2's instructions (and once more where it is called
// plainly).
template <class Body>
__attribute__((target("avx2"))) void run_avx2_build(const Body& body) {
    body();
}
#endif

// Runs `body` as built for AVX2 where the processor has it, as built plainly
// otherwise (and where no AVX2 build is made).
template <class Body>
inline void run_best_build(const Body& body) {
#ifdef SELVA_LUMEN_AVX2_BUILDS
    if (processor_has_avx2()) {
        run_avx2_build(body);
        return;
    }
#endif
    body();
}
