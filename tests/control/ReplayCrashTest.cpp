// A recording whose program is killed mid-match: the replay file keeps every frame up to the
// writer's last flush and plays them back to the same states.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "config/Settings.h"
#include "control/ReplayFile.h"
#include "control/ReplayRecorder.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "io/Stream.h"
#include "tests/game/GameTestCommon.h"
#include "tests/io/TempDir.h"

namespace {

// The level's sides and the spawn rectangles share this number, so spawn points are picked inside
// the small map.
constexpr int kSize = 160;

std::shared_ptr<Common> SmallCommon()
{
    auto common = gametest::MakeTestCommon();
    common->constants[Constant::WormSpawnRectW] = kSize;
    common->constants[Constant::WormSpawnRectH] = kSize;
    common->constants[Constant::BonusSpawnRectW] = kSize;
    common->constants[Constant::BonusSpawnRectH] = kSize;
    return common;
}

// A two-worm match as the local controller sets it up; the same one on every call.
std::unique_ptr<Game> MakeMatch(const std::shared_ptr<Common>& common)
{
    auto settings = std::make_shared<Settings>();
    settings->randomMapWidth = kSize;
    settings->randomMapHeight = kSize;
    settings->bloodParticleMax = 300;
    settings->lives = 99;
    // Child and parent each build their own match and share no memory after the fork, so the fixed
    // seed is what makes the two equal.
    auto game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 4919u);
    game->level.GenerateRandom(*common, *settings, game->rand);
    for (int i = 0; i < 2; ++i) {
        settings->worms[size_t(i)]->weapons = {1, 2, 3, 4, 5};
        auto worm = std::make_shared<Worm>(settings->worms[size_t(i)], i);
        game->AddWorm(worm);
        worm->InitWeapons(*game);
        game->AddViewport(
            std::make_shared<Viewport>(i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
    }
    game->ResetWorms();
    return game;
}

// Controls depend on nothing but the frame number and the worm index, so the reference run repeats
// the child's input without any exchange between the processes.
void SetControls(Game& game)
{
    for (size_t w = 0; w < game.worms.size(); ++w)
        game.worms[w]->controlStates = gametest::ScriptedControls(game.frameCount, int(w));
}

// In a child process: records `frames` frames into root/Replays/name, tells the parent through
// `ready`, and waits to be killed.
[[noreturn]] void RecordAndWait(const std::string& root, const std::string& name, int frames, int ready)
{
    auto common = SmallCommon();
    auto game = MakeMatch(common);
    std::unique_ptr<ReplayRecorder> writer = MakeReplayRecorder(NodeFromNativePath(root), name, *game);
    // The recorder has taken its header by now; playback likewise calls StartGame after
    // ReadHeader.
    game->StartGame();
    for (int i = 0; i < frames; ++i) {
        SetControls(*game);
        // Written before ProcessFrame, so the record holds the controls that this frame is about
        // to be simulated with.
        writer->WriteFrame();
        game->ProcessFrame();
    }
    // Sent after the last frame was handed over, while the writer is still alive and has not
    // finished the file.
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        ::_exit(2);
    // pause returns once a signal handler has run, so the loop keeps the process, and its
    // unfinished writer, in place until SIGKILL.
    for (;;)
        ::pause();
}

struct KillCase {
    int recorded;  // frames written before the kill
    int playable;  // frames up to the last flush
};

class ReplayCrash : public ::testing::TestWithParam<KillCase> {};

TEST_P(ReplayCrash, KilledWriterLeavesAReplayThatPlaysUpToTheLastFlush)
{
    const KillCase c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string name = "killed.trp";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Does not return, so the child never runs the parent's half of the test.
        RecordAndWait(dir.Path(), name, c.recorded, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    char byte = 0;
    // If the child dies early, read returns 0 instead of blocking, because the parent has closed
    // its own copy of the write end. The result is asserted after waitpid, so a failure leaves no
    // child behind.
    const bool recorded = ::read(pipeEnds[0], &byte, 1) == 1;
    ::close(pipeEnds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(recorded);
    // Tells the kill apart from the child's own exit with status 2.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The reference: the same match, frame by frame.
    auto common = SmallCommon();
    auto reference = MakeMatch(common);
    reference->StartGame();
    std::vector<uint32_t> expected;
    for (int i = 0; i < c.playable; ++i) {
        SetControls(*reference);
        reference->ProcessFrame();
        expected.push_back(reference->ComputeChecksum());
    }

    FILE* f = std::fopen((dir / ("Replays/" + name)).c_str(), "rb");
    ASSERT_NE(f, nullptr) << "the replay has its own name while it is written";
    ReplayReader reader(std::make_unique<io::FileReader>(f, true));
    std::unique_ptr<Game> played = reader.ReadHeader(common, std::make_shared<NullSoundPlayer>());
    reader.game = played.get();
    played->StartGame();
    std::vector<uint32_t> got;
    // The file has no end byte: ReadFrame has to return false where the flushed data stops, not
    // throw.
    while (reader.ReadFrame()) {
        played->ProcessFrame();
        got.push_back(played->ComputeChecksum());
    }
    // Comparing whole vectors also catches a frame too few or too many.
    EXPECT_EQ(got, expected);
}

constexpr int kEvery = ReplayWriter::kFlushEveryFrames;

// Killed one frame after the first flush, 100 frames after the second, and right at the third,
// where nothing is lost.
INSTANTIATE_TEST_SUITE_P(Kills, ReplayCrash,
                         ::testing::Values(KillCase{kEvery + 1, kEvery},
                                           KillCase{2 * kEvery + 100, 2 * kEvery},
                                           KillCase{3 * kEvery, 3 * kEvery}));

}  // namespace
