/*
 * Checks Rand by comparing it with std::mt19937 or with a second Rand that makes the same draws
 * one at a time. Most cases position an engine at a chosen point of its 624-word state, run the
 * operation under test, then compare engine state and following output with the reference.
 * RandAhead gets the closest attention, since it reads outputs early and must still leave the
 * engine as if just the requested draws had been made. The wide and narrow kernels are switched by
 * a global call, so tests that change it turn wide back on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/Rand.h"
#include "game/Kernels.h"

// Both kernel paths must give the same sequence. 3000 draws go through the 624-word state more
// than four times, so regenerating it is covered as well as the seeding.
TEST(RandTest, MatchesTheStandardMersenneTwister)
{
    for (bool wide : {true, false}) {
        kernels::UseWide(wide);
        for (uint32_t seed : {5489u, 0u, 1u, 4919u, 0xffffffffu, 123456789u}) {
            Rand r(seed);
            std::mt19937 ref(seed);
            for (int i = 0; i < 3000; ++i) {
                uint32_t expected = ref();
                ASSERT_EQ(r(), expected) << "seed " << seed << " draw " << i << (wide ? "" : " (narrow)");
                ASSERT_EQ(r.last, expected);
            }
        }
    }
    // The switch is not tied to one Rand, so without this the tests that follow would run on the
    // narrow path.
    kernels::UseWide(true);
}

// The C++ standard fixes this value for a default-constructed mt19937, so the test also pins the
// default seed.
TEST(RandTest, TenThousandthOutputOfTheDefaultSeed)
{
    Rand r;
    for (int i = 0; i < 9999; ++i)
        r();
    EXPECT_EQ(r(), 4123659995u);
}

// Next multiplies n by a raw 32-bit draw and keeps the upper half: n = 100 with raw 0x80000000
// gives 50. For n above 0 the result is therefore below n. `last` keeps the raw draw, not the
// scaled result.
TEST(RandTest, NextScalesOneRawDrawAndStoresIt)
{
    std::mt19937 ref(4919);
    Rand r(4919);
    for (uint32_t n : {0u, 1u, 2u, 7u, 100u, 0x80000000u, 0xffffffffu}) {
        uint32_t raw = ref();
        EXPECT_EQ(r.Next(n), uint32_t((uint64_t(n) * raw) >> 32)) << n;
        EXPECT_EQ(r.last, raw);
    }
    // Next(0) is 0 and still advances the engine.
    Rand a(7), b(7);
    EXPECT_EQ(a.Next(0), 0u);
    b();
    EXPECT_TRUE(a == b);
}

// Seeding again must clear `last` as well as restart the sequence; otherwise the old output would
// survive into the new run.
TEST(RandTest, SeedingResetsLast)
{
    Rand r(3);
    r();
    r.Seed(3);
    EXPECT_EQ(r.last, 0u);
    EXPECT_TRUE(r == Rand(3));
}

TEST(RandTest, StateTextIsTheOldestWordFirstAndContinuesTheSequence)
{
    // Freshly seeded: the words are the seeding sequence, x[0] first.
    Rand fresh(5489);
    std::string text = fresh.StateText();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("5489 1301868182 ", 0), 0u);

    // The counts lie at the start of the state, just before, on and after its 624-word end, and
    // several rounds in. The text must have the same form wherever the engine stands in its ring.
    for (int draws : {0, 1, 396, 623, 624, 625, 2000}) {
        Rand r(4919);
        for (int i = 0; i < draws; ++i)
            r();
        std::string t = r.StateText();
        std::istringstream words(t);
        int count = 0;
        std::string word;
        while (words >> word)
            ++count;
        EXPECT_EQ(count, 624);
        EXPECT_EQ(t.find("  "), std::string::npos);
        EXPECT_NE(t.front(), ' ');
        EXPECT_NE(t.back(), ' ');

        Rand loaded(1);
        loaded.LoadState(t);
        // 1500 outputs use up the loaded 624 words and two regenerated sets, so a wrong word
        // anywhere in the state would show up.
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(loaded(), r()) << "after " << draws << " draws, output " << i;
    }

    // One draw replaces the oldest word: the former second word comes first.
    Rand r(5489);
    r();
    EXPECT_EQ(r.StateText().rfind("1301868182 ", 0), 0u);
}

// The format is strict: exactly 624 unsigned 32-bit words with single spaces between them and
// nothing around them. A refused text must leave the engine as it was, so LoadState may not store
// words before the whole text has passed.
TEST(RandTest, MalformedStateTextIsRefusedAndLeavesTheEngine)
{
    std::string good = Rand(42).StateText();
    const std::string cases[] = {
        "",
        "1 2 3",
        good + " 5",  // 625 words
        good + " ",
        " " + good,
        good.substr(0, good.size() - 1) + "x",
        "4294967296" + good.substr(good.find(' ')),  // word beyond 32 bits
        "-1" + good.substr(good.find(' ')),
        good.substr(0, good.find(' ')) + "  " + good.substr(good.find(' ') + 1),
    };
    for (const std::string& text : cases) {
        Rand r(9);
        Rand before = r;
        try {
            r.LoadState(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "input stream corrupted");
        }
        EXPECT_TRUE(r == before);
    }
}

// At(k) looks at the k-th coming output without settling how many are consumed; Finish(take) then
// puts the engine where `take` single draws would have left it. The 624-word ring puts the
// 397-word offset's wrap at 624 - 397 = 227, hence 226 and 227.
TEST(RandTest, ReadAheadDrawsAreTheSequenceAndFinishWhereAsked)
{
    // Starting points on both sides of the ring's wrap and of the 397-word offset.
    for (int before : {0, 1, 226, 227, 400, 620, 623, 624, 1500}) {
        Rand ref(4919);
        for (int i = 0; i < before; ++i)
            ref();
        for (uint64_t take : {0ull, 1ull, 15ull, 16ull, 223ull, 224ull, 225ull, 1000ull}) {
            Rand r = ref, plain = ref;
            std::vector<uint32_t> expected(take + 1);
            for (uint32_t& e : expected)
                e = plain();
            // Read one past what is made, then make only `take` draws.
            RandAhead ahead(r, 0);
            for (uint64_t k = 0; k <= take; ++k)
                ASSERT_EQ(ahead.At(k), expected[k]) << before << " " << take << " " << k;
            ahead.Finish(take);
            Rand made = ref;
            for (uint64_t k = 0; k < take; ++k)
                made();
            EXPECT_TRUE(r == made) << before << " " << take;
            // With no draws taken there is no expected[take - 1] to compare.
            if (take > 0) {
                EXPECT_EQ(r.last, expected[take - 1]);
            }
            EXPECT_EQ(r(), expected[take]);
        }
    }
}

// A test is one draw and hits when draw & mask is 0: mask 0xe0000000 needs the top three bits
// clear, about one draw in eight. Each hit consumes `extra` further draws before the next test, so
// draws = tests + hits * extra. The case {620, 3, 8, 0} makes 3 + 3 * 8 = 27 draws and crosses the
// state's end at 624.
TEST(RandTest, WalkMakesTheDrawsOfItsTestsAndKeepsTheLastHitsExtraDraws)
{
    struct Case {
        int before;  // draws made first
        uint64_t tests;
        uint32_t extra;
        uint32_t mask;
    };
    const Case cases[] = {
        {0, 0, 5, 0xe0000000u},
        {0, 1, 5, 0xe0000000u},
        {100, 69, 6, 0xe0000000u},
        {610, 40, 6, 0xe0000000u},  // hits and their extra draws across a generation's end
        {620, 3, 8, 0u},            // every test a hit
        {5, 2000, 3, 0xe0000000u},  // several generations
        {300, 500, 0, 0xf0000000u},
        {623, 64, 6, 0xffffffffu},  // hits only where a draw is 0
    };
    for (const Case& c : cases) {
        for (bool wide : {true, false}) {
            kernels::UseWide(wide);
            Rand r(99);
            for (int i = 0; i < c.before; ++i)
                r();
            Rand plain = r;
            // One test after another, as a loop of single draws would make them.
            uint64_t hits = 0, lastTest = 0, draws = 0;
            uint32_t expectExtra[8] = {};
            for (uint64_t t = 0; t < c.tests; ++t) {
                ++draws;
                if (plain() & c.mask)
                    continue;
                ++hits;
                lastTest = t;
                // Each hit overwrites the array, so in the end it holds the extra draws of the
                // last hit.
                for (uint32_t j = 0; j < c.extra; ++j, ++draws)
                    expectExtra[j] = plain();
            }
            uint32_t extra[8] = {};
            RandAhead ahead(r, c.mask);
            const RandAhead::Hits h = ahead.Walk(c.tests, c.extra, extra);
            const std::string at =
                std::to_string(c.before) + "/" + std::to_string(c.tests) + (wide ? "" : " narrow");
            EXPECT_EQ(h.count, hits) << at;
            EXPECT_EQ(h.draws, draws) << at;
            // Without a hit, lastTest and the extra draws have no expected value, so they are not
            // compared.
            if (hits > 0) {
                EXPECT_EQ(h.lastTest, lastTest) << at;
                for (uint32_t j = 0; j < c.extra; ++j)
                    EXPECT_EQ(extra[j], expectExtra[j]) << at << " extra " << j;
            }
            EXPECT_TRUE(r == plain) << at;
            EXPECT_EQ(r(), plain()) << at;
        }
    }
    kernels::UseWide(true);
}

TEST(RandTest, ReadingAheadFromALoadedStateKeepsItsLastOutput)
{
    // A loaded state has no outputs of its own yet: nothing read ahead may stand in for `last`.
    Rand source(31);
    for (int i = 0; i < 700; ++i)
        source();
    for (uint64_t take : {0ull, 1ull, 5ull}) {
        Rand r(1);
        r.LoadState(source.StateText());
        r.last = 12345;
        Rand plain = r;
        RandAhead ahead(r, 0xe0000000u);
        uint32_t extra[8];
        const RandAhead::Hits h = ahead.Walk(take, 2, extra);
        for (uint64_t d = 0; d < h.draws; ++d)
            plain();
        EXPECT_TRUE(r == plain) << take;
        // With no tests Walk makes no draws, so the 12345 set by hand must survive. Otherwise
        // `last` is the final draw made, not one that was merely read ahead.
        EXPECT_EQ(r.last, take == 0 ? 12345u : plain.last) << take;
    }
}

// The pairs end just before, on and beyond the state's boundary: 300 + 323 = 623, 300 + 324 = 624.
// The output after the skip is compared too.
TEST(RandTest, DiscardIsThatManyDraws)
{
    for (int before : {0, 1, 300, 623, 624}) {
        for (uint64_t n : {0ull, 1ull, 323ull, 324ull, 625ull, 5000ull}) {
            Rand a(8), b(8);
            for (int i = 0; i < before; ++i) {
                a();
                b();
            }
            a.Discard(n);
            for (uint64_t i = 0; i < n; ++i)
                b();
            EXPECT_TRUE(a == b) << before << " " << n;
            EXPECT_EQ(a(), b()) << before << " " << n;
        }
    }
}
