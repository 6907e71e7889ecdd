// Each wide kernel against the plain one, which is the reference, on random pixels and words at
// every length and at the very end of their buffers (so that a read past what is allowed shows
// under the address sanitizer).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/Kernels.h"
#include "game/Rand.h"
#include "tc/Common.h"

namespace {

// Both kernel sets come from the same interface, so each test calls one entry on identical input
// through `plain` and `wide` and compares the outputs.
class Kernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test has to ask again
        // whether the wide set exists.
        if (!kernels::HasWide())
            GTEST_SKIP() << "built without the wide kernels";
    }

    // The fixture is built anew for each test, so every test starts from this seed and a failure
    // repeats on its own, whichever tests ran before it.
    std::mt19937 gen{20270103};
    const kernels::Set& plain = kernels::Plain();
    const kernels::Set& wide = kernels::Wide();

    // n bytes at the end of a buffer, each one of `values` or, one time in four, anything.
    std::vector<uint8_t> Bytes(size_t n, std::initializer_list<uint8_t> values)
    {
        // The vector holds exactly n bytes, with no padding, which puts the last pixel right at
        // the end of the allocation.
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v)
            b = gen() % 4 == 0 ? uint8_t(gen()) : values.begin()[gen() % values.size()];
        return v;
    }
    // Material bytes: single kinds, the ones the kernels test and mixtures.
    std::vector<uint8_t> Materials(size_t n)
    {
        return Bytes(n, {MaterialDirt, MaterialDirt2, MaterialRock, MaterialBackground,
                         MaterialBackground | MaterialSeeShadow, MaterialSeeShadow,
                         MaterialDirt | MaterialDirt2, 0});
    }
};

// The set bits agree, and so do the colours they give.
template <class Bits>
void ExpectSamePaint(Bits plainBits, Bits wideBits, const uint8_t* plainOut, const uint8_t* wideOut, int n,
                     const std::string& at)
{
    // ASSERT returns from this helper only, so the caller's loop goes on and the remaining rows
    // are still compared.
    ASSERT_EQ(plainBits, wideBits) << at;
    // The shift is split in two because n may be 64, and shifting a 64-bit value by 64 is
    // undefined. With n = 3, bits 101 give 0, while 1101 leave 1 and fail. Testing the plain bits
    // is enough, as both are equal by now.
    ASSERT_EQ(plainBits >> 1 >> (n - 1), Bits(0)) << at << ": bits past the pixels";
    for (int k = 0; k < n; ++k) {
        // Output bytes under a clear bit are not compared: the callers' arrays start
        // uninitialised, and a kernel need not write there.
        if (plainBits >> k & 1) {
            ASSERT_EQ(plainOut[k], wideOut[k]) << at << " pixel " << k;
        }
    }
}

TEST_F(Kernels, DirtEffectAgreesOnEveryRowLengthAndTextureTurn)
{
    for (int round = 0; round < 40; ++round) {
        for (int n = 1; n <= 16; ++n) {
            for (bool drawBack : {false, true}) {
                // The rows of a level 16 + 5 wide, the last row's pixels ending its buffer.
                const int rows = 1 + int(gen() % 16), stride = 21;
                const auto shape = Bytes(16 * 16, {0, 1, 2, 6, 10, 3});
                // The last row holds n pixels instead of a full stride: 3 rows with n = 5 take 2 *
                // 21 + 5 = 47 bytes.
                const auto materials = Materials(size_t((rows - 1) * stride + n));
                const auto picture = Bytes(16 * 16, {1, 2, 12, 160});
                // Offsets run to 63 while the picture is 16 by 16, so both kernels must bring them
                // back into the picture in the same way.
                const int tx = int(gen() % 64), ty = int(gen() % 64);
                uint16_t plainBits[16], wideBits[16];
                uint8_t plainOut[256], wideOut[256];
                plain.dirtEffect(shape.data(), materials.data(), size_t(stride), picture.data(), tx, ty, n,
                                 rows, drawBack, plainBits, plainOut);
                wide.dirtEffect(shape.data(), materials.data(), size_t(stride), picture.data(), tx, ty, n,
                                rows, drawBack, wideBits, wideOut);
                for (int r = 0; r < rows; ++r)
                    ExpectSamePaint(plainBits[r], wideBits[r], plainOut + 16 * r, wideOut + 16 * r, n,
                                    "n " + std::to_string(n) + " row " + std::to_string(r) +
                                        (drawBack ? " removing" : " adding"));
            }
        }
    }
}

TEST_F(Kernels, ShadowCorrectionAgreesOnEveryRowLength)
{
    for (int round = 0; round < 60; ++round) {
        for (int n = 1; n <= 64; ++n) {
            // Three rows above the ones corrected, then up to three of them, the last pixel of
            // the last row ending its buffer.
            const int rows = 1 + int(gen() % kernels::kShadowRows), stride = 67;
            // With 2 rows and n = 10 the size is 4 * 67 + 10 = 278. The last corrected row starts
            // at row 4, byte 268, and its tenth pixel is the last byte. The stride of 67 leaves
            // three columns beyond the widest row, so that x + 3 stays within its row.
            const size_t size = size_t((rows + 2) * stride + n);
            const auto colours = Bytes(size, {163, 164, 165, 167, 168, 12, 252, 255});
            const auto materials = Materials(size);
            const size_t first = size_t(3 * stride);
            uint64_t plainBits[kernels::kShadowRows], wideBits[kernels::kShadowRows];
            uint8_t plainOut[64 * kernels::kShadowRows], wideOut[64 * kernels::kShadowRows];
            plain.shadows(colours.data() + first, materials.data() + first, size_t(stride), n, rows,
                          plainBits, plainOut);
            wide.shadows(colours.data() + first, materials.data() + first, size_t(stride), n, rows, wideBits,
                         wideOut);
            for (int r = 0; r < rows; ++r)
                ExpectSamePaint(plainBits[r], wideBits[r], plainOut + 64 * r, wideOut + 64 * r, n,
                                "n " + std::to_string(n) + " row " + std::to_string(r));
        }
    }
}

TEST_F(Kernels, DirtBitsAgreeWhateverMayBeReadAfterTheRow)
{
    for (int round = 0; round < 100; ++round)
        for (int n = 1; n <= 64; ++n)
            for (int readable : {n, n + 1, 15, 16, 17, 64})
                if (readable >= n) {
                    // The buffer is `readable` bytes long, so a kernel may load beyond n but not
                    // beyond this, and what it loads there must not reach the result. For n = 20
                    // the lengths tried are 20, 21 and 64.
                    const auto materials = Materials(size_t(readable));
                    ASSERT_EQ(plain.dirtBits(materials.data(), n, readable),
                              wide.dirtBits(materials.data(), n, readable))
                        << n << " of " << readable;
                }
}

TEST_F(Kernels, ClearBitsAgreeOnEveryLengthAndMask)
{
    for (uint32_t mask : {0u, Rand::kSmallMask, 0xf0000000u, 0x80000001u, 0xffffffffu}) {
        for (int round = 0; round < 50; ++round) {
            for (int n = 1; n <= 64; ++n) {
                std::vector<uint32_t> words(static_cast<size_t>(n));
                // About a third of the words get their masked bits cleared on purpose. With the
                // mask 0xffffffff a random word would almost never be zero in all of them, and
                // that outcome would go untested.
                for (uint32_t& w : words)
                    w = gen() % 3 == 0 ? gen() & ~mask : gen();
                ASSERT_EQ(plain.clearBits(words.data(), n, mask), wide.clearBits(words.data(), n, mask))
                    << n << " mask " << mask;
            }
        }
    }
}

TEST_F(Kernels, TwistAndTemperAgree)
{
    for (int round = 0; round < 20; ++round) {
        std::vector<uint32_t> old(kernels::kTwistWords), plainNext(old.size()), wideNext(old.size());
        // All ones and all zeros come first as the extreme inputs, then random words.
        for (uint32_t& w : old)
            w = round == 0 ? 0xffffffffu : round == 1 ? 0u : gen();
        plain.twist(old.data(), plainNext.data());
        wide.twist(old.data(), wideNext.data());
        ASSERT_EQ(plainNext, wideNext) << round;
        std::vector<uint32_t> plainOut(old.size()), wideOut(old.size());
        // One 64-bit chunk covers 64 words, rounded up: 100 words would need 2 chunks. Chunks are
        // compared whole, so any spare bits in the last one must agree too.
        constexpr size_t kChunks = (kernels::kTwistWords + 63) / 64;
        uint64_t plainClear[kChunks], wideClear[kChunks];
        const uint32_t mask = round % 2 ? Rand::kSmallMask : 0x80000000u;
        // Temper reads `old`, not the twisted words, so it also sees the all-ones and all-zeros
        // rounds.
        plain.temper(old.data(), plainOut.data(), mask, plainClear);
        wide.temper(old.data(), wideOut.data(), mask, wideClear);
        ASSERT_EQ(plainOut, wideOut) << round;
        for (size_t c = 0; c < kChunks; ++c)
            ASSERT_EQ(plainClear[c], wideClear[c]) << round << " chunk " << c;
    }
}

}  // namespace
