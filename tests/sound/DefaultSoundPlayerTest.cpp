/*
 * Drives the SDL-backed player through SDL's disk and dummy drivers, so that mixed output can be
 * read back from a file and playing state checked without hardware. Tests that need a sound build
 * a Common with RampCommon, and select the driver before constructing the player, because the
 * device is opened during construction. The driver object is declared first and so outlives the
 * player. The last test works on the process-wide player pointer instead and puts the earlier one
 * back.
 */
#include "sound/DefaultSoundPlayer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tc/Common.h"

namespace {

// A Common with sound 0 a distinctive 16-bit ramp and sound 1 silent.
std::shared_ptr<Common> RampCommon(int length)
{
    auto c = std::make_shared<Common>();
    Sound ramp;
    ramp.name = "ramp";
    for (int i = 0; i < length; ++i)
        ramp.playback.push_back(static_cast<int16_t>(100 + i));
    c->sounds.push_back(ramp);
    c->sounds.push_back(Sound{});
    return c;
}

// Sets SDL_AUDIODRIVER for one scope. The destructor restores the earlier value, or unsets the
// variable if there was none, so one test's driver does not leak into the next.
class AudioDriver {
public:
    explicit AudioDriver(const char* name)
    {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        had = old != nullptr;
        // The text is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned.
        if (had)
            previous = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver()
    {
        if (had)
            setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    bool had = false;
    std::string previous;
};

// Polls the player's clock every 2 ms until it reaches t. The ten-second limit turns a device that
// never asks for samples into a failed test instead of a hang.
bool WaitForTime(DefaultSoundPlayer& p, std::uint32_t t)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p.GetTime() < t) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(DefaultSoundPlayer, DiskDriverRecordsTheMixedSound)
{
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tovak_disk_audio_" + std::to_string(getpid()));
    // Names the disk driver's output file, so it has to be set before the player opens the device.
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const int length = 700;
    int owner = 0;
    {
        // This inner scope destroys the player before the file is read, and then restores the
        // driver variable.
        AudioDriver driver("disk");
        DefaultSoundPlayer player(RampCommon(length));
        ASSERT_TRUE(player.AudioOk());
        player.Play(0, &owner, false);
        player.Play(1, &owner, false);  // silent slot: nothing to play
        player.Play(7, &owner, false);  // outside the list
        // 4096 mixed samples lie well past the 700 of the ramp, which does not loop, so its
        // channel should be free by then.
        EXPECT_TRUE(WaitForTime(player, 4096));
        EXPECT_FALSE(player.IsPlaying(&owner));
    }
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    ASSERT_GE(bytes.size(), 4096u * 2);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto lo = static_cast<unsigned char>(bytes[2 * i]);
        auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(lo | (hi << 8));  // little-endian
    }
    // Output mixed before Play took effect is zero. The ramp begins at 100, so the first non-zero
    // sample is its first.
    std::size_t start = 0;
    while (start < samples.size() && samples[start] == 0)
        ++start;
    ASSERT_LT(start + length, samples.size());
    for (int i = 0; i < length; ++i)
        ASSERT_EQ(samples[start + i], 100 + i) << "sample " << i;
    for (std::size_t i = start + length; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << "after the sound, sample " << i;
}

TEST(DefaultSoundPlayer, MutedPlayerPlaysNothing)
{
    AudioDriver driver("dummy");
    DefaultSoundPlayer player(RampCommon(100000));
    ASSERT_TRUE(player.AudioOk());
    int owner = 0;
    player.SetMuted(true);
    // A sound requested while muted takes no channel, so it has to be played again after unmuting.
    player.Play(0, &owner, true);
    EXPECT_FALSE(player.IsPlaying(&owner));
    player.SetMuted(false);
    player.Play(0, &owner, true);
    EXPECT_TRUE(player.IsPlaying(&owner));
    player.Stop(&owner);
    EXPECT_FALSE(player.IsPlaying(&owner));
}

TEST(DefaultSoundPlayer, ChangingTheCommonStopsEveryChannel)
{
    AudioDriver driver("dummy");
    auto first = RampCommon(100000);
    DefaultSoundPlayer player(first);
    ASSERT_TRUE(player.AudioOk());
    int a = 0, b = 0;
    player.Play(0, &a, true);
    player.Play(0, &b, false);
    auto second = RampCommon(10);
    player.SetCommon(second);
    first.reset();  // the old sounds may now be freed
    EXPECT_FALSE(player.IsPlaying(&a));
    EXPECT_FALSE(player.IsPlaying(&b));
    EXPECT_EQ(player.GetCommon(), second.get());
}

TEST(DefaultSoundPlayer, NoAudioDeviceWarnsAndStaysSilent)
{
    AudioDriver driver("no-such-driver");
    // Capturing starts before construction because the warning is printed by the constructor.
    testing::internal::CaptureStdout();
    DefaultSoundPlayer player(RampCommon(100));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(player.AudioOk());
    // rfind with position 0 tests for a prefix; the text after it comes from SDL and is not
    // compared.
    EXPECT_EQ(out.rfind("WARNING: SDL_OpenAudioDeviceStream returned error: ", 0), 0u) << out;
    int owner = 0;
    player.Play(0, &owner, true);
    EXPECT_FALSE(player.IsPlaying(&owner));
    player.Stop(&owner);
    EXPECT_NE(player.GetCommon(), nullptr);
}

TEST(GlobalSoundPlayer, FallsBackToASilentPlayer)
{
    SoundPlayer* before = GetGlobalSoundPlayer();
    SetGlobalSoundPlayer(nullptr);
    EXPECT_EQ(CurrentSoundPlayer().GetCommon(), nullptr);
    NullSoundPlayer mine;
    SetGlobalSoundPlayer(&mine);
    EXPECT_EQ(&CurrentSoundPlayer(), &mine);
    SetGlobalSoundPlayer(before);
}

}  // namespace
