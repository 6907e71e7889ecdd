// Long matches whose checksums every thousand frames are pinned to values recorded before the
// vector code was last reworked: scripted matches on the test TC and the bundled one, and a
// match between bots, each with and without the wide vector paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "BotMatch.h"
#include "game/Kernels.h"
#include "tests/game/FullPools.h"
#include "tests/game/GameTestCommon.h"

namespace {

constexpr int kCheckEvery = 1000;
constexpr int kMaxCheckpoints = 8;

// The checksum after every frame of a match, the first `frames` of them.
using MatchRun = std::vector<uint32_t> (*)(int frames);

std::vector<uint32_t> Scripted(gametest::TestMatch& m, int frames)
{
    std::vector<uint32_t> sums;
    for (int f = 0; f < frames; ++f) {
        m.SetControls(f);
        m.game->ProcessFrame();
        sums.push_back(m.game->ComputeChecksum());
    }
    return sums;
}

std::vector<uint32_t> TestTcMatch(int frames)
{
    gametest::TestMatch m(4242);
    return Scripted(m, frames);
}

std::vector<uint32_t> TestTcSmallLevel(int frames)
{
    gametest::TestMatch m(77, 160, 100);
    return Scripted(m, frames);
}

std::vector<uint32_t> BundledTcMatch(int frames)
{
    auto common = gametest::LoadBundledTc();
    if (!common)
        return {};
    gametest::TestMatch m(9, 504, 350, common);
    return Scripted(m, frames);
}

std::vector<uint32_t> BotsMatch(int frames)
{
    HostGuard guard;
    BotMatch m(BundledOrTestCommon(), 2, 1, 31);
    return m.Run(frames);
}

struct LongMatchCase {
    const char* name;
    MatchRun run;
    int frames;
    uint32_t expected[kMaxCheckpoints];  // the checksum after frame 1000, 2000, ...
};

void PrintTo(const LongMatchCase& c, std::ostream* os) { *os << c.name; }

class LongMatch : public ::testing::TestWithParam<std::tuple<LongMatchCase, bool>> {
protected:
    void SetUp() override { kernels::UseWide(std::get<1>(GetParam())); }
    void TearDown() override { kernels::UseWide(true); }
};

TEST_P(LongMatch, ChecksumsEveryThousandFramesStayAsRecorded)
{
    const LongMatchCase& c = std::get<0>(GetParam());
    const std::vector<uint32_t> sums = c.run(c.frames);
    if (sums.empty())
        GTEST_SKIP() << "no bundled TC";
    ASSERT_EQ(sums.size(), size_t(c.frames)) << c.name << ": the match ended early";
    std::string table;
    for (int k = 0; k < c.frames / kCheckEvery; ++k) {
        const uint32_t got = sums[size_t((k + 1) * kCheckEvery - 1)];
        char entry[16];
        std::snprintf(entry, sizeof entry, "0x%08xu, ", got);
        table += entry;
        EXPECT_EQ(got, c.expected[k]) << c.name << ": frame " << (k + 1) * kCheckEvery;
    }
    if (HasFailure())
        ADD_FAILURE() << c.name << " now gives: " << table;
}

const LongMatchCase kCases[] = {
    {"TestTc",
     TestTcMatch,
     8000,
     {0xa86cde9au, 0xed6b5765u, 0xf16106feu, 0x2f44d8aeu, 0xfacb890bu, 0x3619b77bu, 0xe7275602u,
      0x49eb882eu}},
    {"TestTcSmallLevel",
     TestTcSmallLevel,
     6000,
     {0x35f288a8u, 0x7c4d2b7cu, 0x236647d3u, 0x17ca8ddau, 0x4a17fa13u, 0xb2fdc015u}},
    {"BundledTc",
     BundledTcMatch,
     8000,
     {0x7a0c0392u, 0xee688ea4u, 0x763c04f6u, 0x1292be7bu, 0x7ba60388u, 0xd7ba2767u, 0x13cd4a11u,
      0xe117d437u}},
    // Follows the planner's decisions: recorded again whenever the planner is meant to play otherwise.
    {"Bots", BotsMatch, 5000, {0x2bcc127bu, 0x28553cafu, 0xdefec36du, 0xe762c6adu, 0x9d194263u}},
};

INSTANTIATE_TEST_SUITE_P(Recorded, LongMatch,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Wide" : "Plain");
                         });

}  // namespace
