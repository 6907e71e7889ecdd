#pragma once
// Which vector instructions the busiest loops may use. Every path gives the same results; the
// wide ones (AVX2 and POPCNT) run only where the processor has them, and tests can switch them off to
// check the narrow ones.
namespace simd {

bool Wide();
void AllowWide(bool allowed);

}  // namespace simd

#if defined(__x86_64__) || defined(__i386__)
#define TOVAK_WIDE_SIMD 1
#define TOVAK_TARGET_WIDE __attribute__((target("avx2,popcnt")))
#endif
