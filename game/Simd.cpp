/*
 * Chooses between wide and narrow vector code: the wide path needs both a process-wide switch, on
 * at start, and a processor check made once.
 */
#include "game/Simd.h"

#include <atomic>

namespace {

std::atomic<bool> allowWide{true};

bool HasWide()
{
#if defined(TOVAK_WIDE_SIMD)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
#else
    return false;
#endif
}

}  // namespace

namespace simd {

bool Wide() { return allowWide.load(std::memory_order_relaxed) && HasWide(); }
void AllowWide(bool allowed) { allowWide.store(allowed, std::memory_order_relaxed); }

}  // namespace simd
