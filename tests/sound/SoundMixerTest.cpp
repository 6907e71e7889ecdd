/*
 * Checks the mixer sample by sample with short sounds whose sums can be worked out by hand. Output
 * is pulled through MixOut, which also moves the mixer's clock, so successive calls in a test
 * continue one stream and their order matters. Sounds are found again by owner, a pointer used
 * purely as a key. The last test covers the conversion that fills a Sound's playback samples from
 * its 8-bit ones.
 */
#include "sound/SoundMixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tc/Common.h"

namespace {

// Mixes count samples and so advances the clock by count: calls for 3 and then 4 samples leave
// GetTime at 7.
std::vector<int16_t> MixOut(SoundMixer& m, std::size_t count)
{
    std::vector<int16_t> out(count, 12345);  // Mix must overwrite, not add to, the buffer
    m.Mix(out.data(), out.size());
    return out;
}

// Only the addresses are used; the values are never read.
int a, b;  // owner keys

TEST(SoundMixer, SumsWithSaturation)
{
    struct Case {
        int16_t first, second, expected;
    };
    // 32767 + 32767 is 65534, which does not fit 16 bits, so the sum has to be formed in a wider
    // type and then clamped.
    const Case cases[] = {
        {32767, 32767, 32767},     // clamps high
        {-32768, -32768, -32768},  // clamps low
        {20000, -5000, 15000},     // plain sum
        {-32768, 32767, -1},
    };
    for (const Case& c : cases) {
        SoundMixer m;
        std::vector<int16_t> s1(4, c.first), s2(4, c.second);
        m.Play(s1.data(), s1.size(), 0, &a, 0);
        m.Play(s2.data(), s2.size(), 0, &b, 0);
        std::vector<int16_t> out = MixOut(m, 4);
        for (int16_t v : out)
            EXPECT_EQ(v, c.expected) << c.first << " + " << c.second;
    }
}

TEST(SoundMixer, NonLoopingSoundLastsExactlyItsLength)
{
    SoundMixer m;
    std::vector<int16_t> s = {1, 2, 3, 4, 5};
    m.Play(s.data(), s.size(), 0, &a, 0);
    std::vector<int16_t> out = MixOut(m, 3);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_TRUE(m.IsPlaying(&a));
    // Two samples are left for four places: the rest is filled with zeros and the channel is freed
    // within this call.
    out = MixOut(m, 4);
    EXPECT_EQ(out, (std::vector<int16_t>{4, 5, 0, 0}));
    EXPECT_FALSE(m.IsPlaying(&a));
    EXPECT_EQ(m.GetTime(), 7u);
}

TEST(SoundMixer, EndsOnTheLastSampleOfTheBuffer)
{
    SoundMixer m;
    std::vector<int16_t> s = {7, 7, 7, 7};
    m.Play(s.data(), s.size(), 0, &a, 0);
    MixOut(m, 4);
    EXPECT_FALSE(m.IsPlaying(&a));  // freed as soon as the last sample was used
}

TEST(SoundMixer, LoopRestartsUntilStopped)
{
    SoundMixer m;
    std::vector<int16_t> s = {1, 2, 3};
    m.Play(s.data(), s.size(), 0, &a, SoundMixer::kLoop);
    // Seven samples are two passes and one more, so the next call resumes at the second sample:
    // the loop position carries over between calls.
    EXPECT_EQ(MixOut(m, 7), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_EQ(MixOut(m, 3), (std::vector<int16_t>{2, 3, 1}));
    EXPECT_TRUE(m.IsPlaying(&a));
    m.Stop(&a);
    EXPECT_FALSE(m.IsPlaying(&a));
    EXPECT_EQ(MixOut(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(SoundMixer, StartTimeAheadOfTheClockDelaysTheSound)
{
    SoundMixer m;
    MixOut(m, 10);  // time 10
    std::vector<int16_t> s = {5, 6};
    m.Play(s.data(), s.size(), 13, &a, 0);
    EXPECT_EQ(MixOut(m, 2), (std::vector<int16_t>{0, 0}));  // still ahead: nothing read
    // The first call used up times 10 and 11, so this one begins at 12: one zero, then 5 at time
    // 13 and 6 at 14.
    EXPECT_EQ(MixOut(m, 4), (std::vector<int16_t>{0, 5, 6, 0}));
}

TEST(SoundMixer, StartTimeInThePastStartsAtOnce)
{
    SoundMixer m;
    MixOut(m, 100);
    std::vector<int16_t> s = {5, 6};
    // The start time is 97 samples in the past, yet the sound plays from its first sample; nothing
    // is skipped to catch up.
    m.Play(s.data(), s.size(), 3, &a, 0);
    EXPECT_EQ(MixOut(m, 3), (std::vector<int16_t>{5, 6, 0}));
}

TEST(SoundMixer, OwnerKeys)
{
    SoundMixer m;
    // The values 10 and 1 let the sum tell who is playing: 11 means both channels, 1 means the
    // second alone.
    std::vector<int16_t> s1(100, 10), s2(100, 1);
    // The same owner twice takes two channels; Stop frees the lower one only.
    m.Play(s1.data(), s1.size(), 0, &a, 0);
    m.Play(s2.data(), s2.size(), 0, &a, 0);
    EXPECT_EQ(m.FindChannel(&a), 0);
    EXPECT_EQ(MixOut(m, 1)[0], 11);
    m.Stop(&a);
    EXPECT_TRUE(m.IsPlaying(&a));
    EXPECT_EQ(m.FindChannel(&a), 1);
    EXPECT_EQ(MixOut(m, 1)[0], 1);
    // Another owner mixes alongside and is stopped separately.
    m.Play(s1.data(), s1.size(), 0, &b, 0);
    EXPECT_EQ(m.FindChannel(&b), 0);  // lowest free channel
    EXPECT_EQ(MixOut(m, 1)[0], 11);
    m.Stop(&b);
    EXPECT_FALSE(m.IsPlaying(&b));
    EXPECT_TRUE(m.IsPlaying(&a));
    // Stop and IsPlaying of an unknown owner touch nothing.
    int c;
    m.Stop(&c);
    EXPECT_FALSE(m.IsPlaying(&c));
    EXPECT_TRUE(m.IsPlaying(&a));
}

TEST(SoundMixer, NinthSoundIsDroppedAndNullSamplesIgnored)
{
    SoundMixer m;
    std::vector<int16_t> s(10, 1);
    // Nine owners each play the value 1, so a mixed sample equals the number of channels in use,
    // here 8.
    int owners[9];
    for (int& o : owners)
        m.Play(s.data(), s.size(), 0, &o, 0);
    EXPECT_TRUE(m.IsPlaying(&owners[7]));
    EXPECT_FALSE(m.IsPlaying(&owners[8]));
    EXPECT_EQ(MixOut(m, 1)[0], 8);

    SoundMixer n;
    n.Play(nullptr, 10, 0, &a, 0);
    EXPECT_FALSE(n.IsPlaying(&a));
}

TEST(SoundMixer, EmptySoundIsFreedWithoutReading)
{
    SoundMixer m;
    int16_t dummy = 99;
    // Play accepts a sound of length zero. Restarting its loop would never yield a sample, so Mix
    // has to free the channel instead.
    m.Play(&dummy, 0, 0, &a, SoundMixer::kLoop);
    EXPECT_TRUE(m.IsPlaying(&a));
    EXPECT_EQ(MixOut(m, 2), (std::vector<int16_t>{0, 0}));
    EXPECT_FALSE(m.IsPlaying(&a));
}

TEST(SoundMixer, NullOwnerIsAKeyLikeAnyOther)
{
    SoundMixer m;
    std::vector<int16_t> s(10, 1);
    m.Play(s.data(), s.size(), 0, nullptr, 0);
    EXPECT_TRUE(m.IsPlaying(nullptr));
    m.Stop(nullptr);
    EXPECT_FALSE(m.IsPlaying(nullptr));
}

TEST(ConvertSamplesForMixer, DoublesTheRateWithMidpoints)
{
    struct Case {
        std::vector<int8_t> in;
        std::vector<int16_t> out;
    };
    // Each input gives two outputs: itself times 30, then the midpoint to the next one; the last
    // value is repeated. For {127, -128, 0} that is 3810, (3810 - 3840) / 2 = -15, -3840, -1920,
    // 0, 0.
    const Case cases[] = {
        {{10, -10}, {300, 0, -300, -300}},
        {{5}, {150, 150}},
        {{1, 2}, {30, 45, 60, 60}},
        {{-1, -2}, {-30, -45, -60, -60}},  // midpoint rounds toward zero
        {{127, -128, 0}, {3810, -15, -3840, -1920, 0, 0}},
    };
    for (const Case& c : cases) {
        Sound s;
        s.samples = c.in;
        s.playback = {1, 2, 3};  // replaced
        ConvertSamplesForMixer(s);
        EXPECT_EQ(s.playback, c.out);
        EXPECT_EQ(s.playback.size(), 2 * c.in.size());
    }
    Sound empty;
    empty.playback = {4, 5};
    ConvertSamplesForMixer(empty);
    EXPECT_EQ(empty.playback, (std::vector<int16_t>{4, 5}));  // kept as it is
}

}  // namespace
