// Prints the simulation's integer results as text: the sine table, the math helpers over dense
// sweeps and the checksums of a few scripted matches and a bot match. Two builds that print the same text (say,
// one for x86-64 and one for i386) run matches bit for bit alike.
#include <cstdint>
#include <cstdio>

#include "GameTestCommon.h"
#include "GameTestDigest.h"
#include "ai/AiHost.h"
#include "game/Math.h"

namespace {

// Sweeps too long to print whole are folded into one FNV-1a value.
using Fold = gametest::Digest;

void PrintSines()
{
    for (int k = 0; k < 128; ++k)
        std::printf("sineTable %d %d %d\n", k, sineTable[k][0], sineTable[k][1]);
    for (int k = 0; k <= 32; ++k)
        std::printf("QuarterSine %d %d\n", k, QuarterSine(k));

    // theta over 0..pi/2 in 2^62 fixed point: every 2^53rd value printed, and a fold of a
    // sweep 2048 times denser whose odd step varies the low bits too.
    constexpr int64_t kHalfPi = 7244019458077122848LL;  // 32 * pi / 64 as QuarterSine takes it
    for (int64_t theta = 0; theta <= kHalfPi; theta += int64_t(1) << 53)
        std::printf("SineSeries %lld %lld\n", static_cast<long long>(theta),
                    static_cast<long long>(SineSeries(theta)));
    Fold fold;
    int64_t count = 0;
    for (int64_t theta = 0; theta <= kHalfPi; theta += (int64_t(1) << 42) + 40503) {
        fold.Add(uint64_t(SineSeries(theta)));
        ++count;
    }
    for (int64_t theta = 1; theta < 64; ++theta)
        fold.Add(uint64_t(SineSeries(theta)));
    for (int64_t theta : {kHalfPi - 1, kHalfPi})
        std::printf("SineSeries %lld %lld\n", static_cast<long long>(theta),
                    static_cast<long long>(SineSeries(theta)));
    std::printf("SineSeries sweep %lld %016llx\n", static_cast<long long>(count),
                static_cast<unsigned long long>(fold.h));
}

void PrintRoots()
{
    Fold fold;
    for (uint32_t s = 0; s < (1u << 22); ++s)
        fold.Add(IntSqrt(s));
    for (uint64_t s = 1u << 22; s <= 0xffffffffu; s += 65521)
        fold.Add(IntSqrt(uint32_t(s)));
    // Either side of every square.
    for (uint64_t r = 1; r < 65536; ++r) {
        fold.Add(IntSqrt(uint32_t(r * r - 1)));
        fold.Add(IntSqrt(uint32_t(r * r)));
    }
    std::printf("IntSqrt sweep %016llx max %u\n", static_cast<unsigned long long>(fold.h),
                IntSqrt(0xffffffffu));

    // Lengths of both signs, with sums that wrap.
    Fold lengths;
    for (int32_t a = -70000; a <= 70000; a += 137)
        for (int32_t b = -70000; b <= 70000; b += 1013)
            lengths.Add(VectorLength(a, b));
    for (int32_t a : {INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 46341, 65535, 65536, INT32_MAX})
        for (int32_t b : {INT32_MIN, -46341, 0, 1, 46340, INT32_MAX})
            std::printf("VectorLength %d %d %u\n", a, b, VectorLength(a, b));
    std::printf("VectorLength sweep %016llx\n", static_cast<unsigned long long>(lengths.h));
}

// The checksum and full state digest of scripted matches every 100 frames.
void PrintMatches()
{
    struct Case {
        uint32_t seed;
        int width, height, frames;
    };
    for (const Case& c : {Case{4919, 504, 350, 1500}, Case{77, 320, 200, 1000}, Case{2027, 640, 480, 600}}) {
        gametest::TestMatch m(c.seed, c.width, c.height);
        for (int f = 0; f < c.frames; f += 100) {
            m.Run(f, f + 100);
            std::printf("match %u %dx%d frame %d checksum %08x state %016llx\n", c.seed, c.width, c.height,
                        f + 100, m.game->ComputeChecksum(),
                        static_cast<unsigned long long>(gametest::StateDigest(*m.game)));
        }
    }
}

// A match between the simple bot and the planner on the test TC, as the local controller runs
// one, checksums every 100 frames.
void PrintBotMatch()
{
    gametest::TestMatch m(606, 400, 300);
    m.settings->aiFrames = 24;
    m.settings->aiMutations = 1;
    m.settings->aiParallels = 2;
    for (int i = 0; i < 2; ++i) {
        Worm& worm = *m.game->worms[size_t(i)];
        worm.ai = CreateWormAi(i + 1, worm, *m.settings);
    }
    for (int f = 0; f < 800; ++f) {
        for (const auto& worm : m.game->worms)
            RunWormAi(*worm->ai, *m.game, *worm);
        m.game->ProcessFrame();
        if ((f + 1) % 100 == 0)
            std::printf("bots frame %d checksum %08x state %016llx\n", f + 1, m.game->ComputeChecksum(),
                        static_cast<unsigned long long>(gametest::StateDigest(*m.game)));
    }
}

}  // namespace

int main()
{
    PrintSines();
    PrintRoots();
    PrintMatches();
    PrintBotMatch();
    return 0;
}
