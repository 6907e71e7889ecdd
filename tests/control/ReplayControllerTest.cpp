// A match recorded through the local controller and played back through the replay
// controller: the same state frame for frame, restart, speeds, Escape and damaged files.
#include "control/ReplayController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/LocalController.h"
#include "fs/FileSystem.h"
#include "game/Rules.h"
#include "game/SpectatorViewport.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "io/Strings.h"
#include "tc/Common.h"
#include "tests/control/ReplayTestSupport.h"
#include "tests/game/GameTestCommon.h"

namespace {

using namespace replaytest;

class ReplayHost : public ControllerHost {
public:
    std::map<int, bool> latched, held;
    std::string message;
    int palettes = 0;
    Bytes* file = nullptr;  // where recordings go; null: a file that fails to write

    bool KeyPressed(int sc) override { return latched[sc]; }
    void ClearKeyPressed(int sc) override { latched[sc] = false; }
    bool KeyHeld(int sc) override { return held[sc]; }
    void SetPendingMessage(const std::string& text) override { message = text; }
    void PreparePalettes(Game&) override { ++palettes; }
    std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string&, Game& game) override
    {
        std::unique_ptr<io::Writer> out;
        if (file)
            out = std::make_unique<VectorWriter>(file);
        else
            out = std::make_unique<FailingWriter>();
        auto writer = std::make_unique<ReplayWriter>(std::move(out));
        writer->WriteHeader(game);
        return writer;
    }
};

int Key(int player, int control) { return 10 * (player + 1) + control; }

struct Tick {
    int32_t frame;
    uint32_t checksum;
    bool operator==(const Tick&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tick& t)
{
    return os << "frame " << t.frame << " checksum " << t.checksum;
}

// A local match on the test TC with scripted players, recorded as the program records it.
struct RecordedMatch {
    std::shared_ptr<Common> common = gametest::MakeTestCommon();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    Bytes file;
    std::vector<Tick> ticks;  // after each tick of play
    int changeAtFrame = -1;   // frame after which loadingTime was changed in a pause
    int originalLoadingTime = 0;
};

std::unique_ptr<LocalController> StartLocalMatch(ReplayHost& host, RecordedMatch& m)
{
    SetControllerHost(&host);
    m.settings->recordReplays = true;
    m.settings->lives = 99;
    m.settings->bloodParticleMax = 300;
    for (int p = 0; p < 2; ++p) {
        auto& ws = m.settings->worms[size_t(p)];
        ws->controller = 0;
        ws->inputDevice = 0;
        ws->weapons = {1, 2, 3, 4, 5};
        for (int c = 0; c < 8; ++c)
            ws->controlsEx[size_t(c)] = uint32_t(Key(p, c));
    }
    auto lc =
        std::make_unique<LocalController>(m.settings, m.common, std::make_shared<NullSoundPlayer>(), 4919u);
    lc->game.level.GenerateRandom(*m.common, *m.settings, lc->game.rand);
    lc->Focus();
    for (int p = 0; p < 2; ++p)
        for (int control : {int(Worm::Up), int(Worm::FireKey)}) {  // "Done", then confirm
            lc->OnKey(Key(p, control), true);
            lc->Process();
            lc->OnKey(Key(p, control), false);
            lc->Process();
        }
    return lc;
}

RecordedMatch Record(int frames, bool changeSettings)
{
    RecordedMatch m;
    ReplayHost host;
    host.file = &m.file;
    ControllerHost* previous = GetControllerHost();
    {
        auto lc = StartLocalMatch(host, m);
        EXPECT_EQ(lc->state, ControllerStatePlaying);
        EXPECT_TRUE(lc->replayWriter);
        Game& g = lc->game;
        // The tick that released the last selection key already played the first frame.
        m.ticks.push_back({g.frameCount, g.ComputeChecksum()});
        m.originalLoadingTime = m.settings->loadingTime;
        bool running = true;
        for (int i = 0; running; ++i) {
            if (i == frames)
                lc->OnKey(1, true);  // Escape: fade out and stop
            if (changeSettings && i == frames / 3) {
                lc->Unfocus();
                m.settings->loadingTime = 20;
                lc->Focus();
                m.changeAtFrame = g.frameCount;
            }
            for (size_t w = 0; w < g.worms.size(); ++w)
                g.worms[w]->controlStates = gametest::ScriptedControls(g.frameCount, int(w));
            running = lc->Process();
            m.ticks.push_back({g.frameCount, g.ComputeChecksum()});
        }
    }  // the writer is finished with the controller
    SetControllerHost(previous);
    return m;
}

const RecordedMatch& PlainMatch()
{
    static const RecordedMatch m = Record(2150, false);
    return m;
}

const RecordedMatch& MatchWithPause()
{
    static const RecordedMatch m = Record(700, true);
    return m;
}

// How a playback ended: its state, frame and checksum, and the statistics.
struct PlaybackEnd {
    int state;
    int32_t frame;
    uint32_t checksum;
    uint32_t finalFrame;
    int lives[2];
    int damage[2];
    bool operator==(const PlaybackEnd&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PlaybackEnd& e)
{
    return os << "state " << e.state << " frame " << e.frame << " checksum " << e.checksum << " final frame "
              << e.finalFrame << " lives " << e.lives[0] << "/" << e.lives[1] << " damage " << e.damage[0]
              << "/" << e.damage[1];
}

struct ReplayControllerTest : testing::Test {
    ReplayHost host;
    ReplayControllerTest() { SetControllerHost(&host); }
    ~ReplayControllerTest() override { SetControllerHost(nullptr); }

    std::unique_ptr<ReplayController> Open(const Bytes& file, const std::shared_ptr<Common>& common,
                                           std::shared_ptr<const Settings> program = nullptr)
    {
        return std::make_unique<ReplayController>(common, std::make_unique<OwnedMemReader>(file),
                                                  std::move(program));
    }

    // Plays the file to its end at `speed` frames per tick.
    PlaybackEnd PlayAtSpeed(const Bytes& file, const std::shared_ptr<Common>& common, uint16_t speed)
    {
        auto rc = Open(file, common);
        rc->Focus();
        EXPECT_EQ(rc->state, ControllerStatePlaying) << host.message;
        if (!rc->game)
            return {};
        rc->speed = speed;
        PlayOut(*rc);
        EXPECT_EQ(host.message, "");
        PlaybackEnd end{rc->state, rc->game->frameCount, rc->game->ComputeChecksum(), 0, {}, {}};
        if (auto* stats = dynamic_cast<NormalStatsRecorder*>(rc->game->statsRecorder.get())) {
            end.finalFrame = stats->finalFrame;
            for (int k = 0; k < 2; ++k) {
                end.lives[k] = stats->worms[size_t(k)].finalLives;
                end.damage[k] = stats->worms[size_t(k)].damageReceived;
            }
        } else {
            ADD_FAILURE() << "no statistics";
        }
        return end;
    }

    // Ticks until Process returns false (at most `limit`).
    static std::vector<Tick> PlayOut(ReplayController& rc, int limit = 100000)
    {
        std::vector<Tick> out;
        for (int i = 0; i < limit; ++i) {
            bool more = rc.Process();
            out.push_back({rc.game->frameCount, rc.game->ComputeChecksum()});
            if (!more)
                break;
        }
        return out;
    }
};

TEST_F(ReplayControllerTest, PlaybackMatchesTheRecordingFrameForFrame)
{
    const RecordedMatch& m = PlainMatch();
    ASSERT_GT(m.ticks.back().frame, 2100) << "checksums were stored at frames 0, 1050 and 2100";
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single screen" : "two views");
        auto program = std::make_shared<Settings>();
        program->singleScreenReplay = single;
        auto rc = Open(m.file, m.common, program);
        EXPECT_TRUE(rc->IsReplay());
        EXPECT_EQ(rc->CurrentGame(), nullptr) << "nothing read before the first Focus";
        rc->Focus();
        ASSERT_EQ(rc->state, ControllerStatePlaying) << host.message;
        ASSERT_EQ(rc->game->spectatorViewports.size(), 1u);
        if (single) {
            ASSERT_EQ(rc->game->viewports.size(), 1u);
            EXPECT_EQ(rc->game->viewports[0]->GetKind(), Viewport::Kind::Spectator);
        } else {
            ASSERT_EQ(rc->game->viewports.size(), 2u);
            EXPECT_EQ(rc->game->viewports[1]->rect.x1, 160);
            EXPECT_EQ(rc->game->viewports[1]->wormIdx, 1);
        }
        EXPECT_EQ(rc->game->worms[1]->hudX, 218);
        std::vector<Tick> played = PlayOut(*rc);
        EXPECT_EQ(host.message, "");
        // The tick that meets the end byte still simulates its frame, and ends at once.
        ASSERT_EQ(played.size(), m.ticks.size() + 1);
        played.pop_back();
        EXPECT_EQ(played, m.ticks);
        EXPECT_EQ(rc->state, ControllerStatePlaying);
        EXPECT_FALSE(rc->ending) << "a replay that ends before game over ends without a fade";
        EXPECT_EQ(rc->reader, nullptr);
        EXPECT_EQ(rc->CurrentLevel(), nullptr);
    }
}

// The bundled TC under every game mode: a match recorded as the local controller records it
// (header before the start) plays back with the same state after every frame.
TEST_F(ReplayControllerTest, BundledTcPlaysBackUnderEveryMode)
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";
    if (!std::ifstream(dir + "/tc.cfg"))
        GTEST_SKIP() << "no bundled TC";
    auto common = std::make_shared<Common>();
    LoadTc(*common, NodeFromNativePath(dir));
    const int n = int(common->weaponOrder.size());
    ASSERT_GT(n, 0);
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const int frames = mode == 0 ? 1100 : 400;  // one run past the checksum at frame 1050
        auto settings = std::make_shared<Settings>();
        settings->gameMode = mode;
        settings->maxBonuses = 6;
        Game game(common, settings, std::make_shared<NullSoundPlayer>(), false, 77u + uint32_t(mode));
        game.level.GenerateRandom(*common, *settings, game.rand);
        for (int i = 0; i < 2; ++i) {
            auto& ws = settings->worms[size_t(i)];
            for (int k = 0; k < 5; ++k)
                ws->weapons[size_t(k)] = uint32_t((i * 5 + k * 7 + mode) % n + 1);
            auto w = std::make_shared<Worm>(ws, i);
            w->InitWeapons(game);
            w->lives = settings->lives;
            game.AddWorm(w);
        }
        game.ResetWorms();
        Bytes file;
        std::vector<Tick> recorded;
        {
            ReplayWriter writer(std::make_unique<VectorWriter>(&file));
            writer.WriteHeader(game);
            game.StartGame();
            std::mt19937 keys(uint32_t(mode) + 1u);
            for (int f = 0; f < frames; ++f) {
                if (f % 12 == 0)
                    for (auto& w : game.worms)
                        w->controlStates = (keys() & 0x6f) | ((keys() & 3) ? (1u << Worm::FireKey) : 0u);
                writer.WriteFrame();
                game.ProcessFrame();
                recorded.push_back({game.frameCount, game.ComputeChecksum()});
            }
        }
        auto rc = Open(file, common);
        rc->Focus();
        ASSERT_EQ(rc->state, ControllerStatePlaying) << host.message;
        std::vector<Tick> played = PlayOut(*rc, frames + 1);
        EXPECT_EQ(host.message, "");
        if (rc->state == ControllerStatePlaying) {
            ASSERT_EQ(played.size(), recorded.size() + 1);
            played.pop_back();
        } else {  // the match ended on its own: the fade ends playback early
            ASSERT_LE(played.size(), recorded.size());
            recorded.resize(played.size());
        }
        EXPECT_EQ(played, recorded);
    }
}

// A match on the bundled TC between two worms of one life and one health point, firing at
// random until one dies, played back at 1x, 8x and 512x: the game over is seen on the same
// frame, so playback ends on the same frame with the same statistics at every speed.
TEST_F(ReplayControllerTest, GameOverEndsOnTheSameFrameAtEverySpeed)
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";
    auto common = std::make_shared<Common>();
    LoadTc(*common, NodeFromNativePath(dir));
    auto settings = std::make_shared<Settings>();
    settings->gameMode = GMKillEmAll;
    settings->lives = 1;
    for (auto& ws : settings->worms)
        ws->health = 1;
    Game game(common, settings, std::make_shared<NullSoundPlayer>(), false, 91u);
    game.level.GenerateRandom(*common, *settings, game.rand);
    for (int i = 0; i < 2; ++i) {
        auto w = std::make_shared<Worm>(settings->worms[size_t(i)], i);
        w->InitWeapons(game);
        w->lives = settings->lives;
        game.AddWorm(w);
    }
    game.ResetWorms();
    Bytes file;
    int gameOverFrame = -1;
    {
        ReplayWriter writer(std::make_unique<VectorWriter>(&file));
        writer.WriteHeader(game);
        game.StartGame();
        std::mt19937 keys(5u);
        // On past the game over, as the recording controller does during its fade.
        for (int f = 0; f < 20000 && (gameOverFrame < 0 || game.frameCount < gameOverFrame + 400); ++f) {
            if (f % 12 == 0)
                for (auto& w : game.worms)
                    w->controlStates = keys() & 0x5f;
            writer.WriteFrame();
            game.ProcessFrame();
            if (gameOverFrame < 0 && game.IsGameOver())
                gameOverFrame = game.frameCount;
        }
    }
    ASSERT_GT(gameOverFrame, 0) << "nobody died";

    const PlaybackEnd normal = PlayAtSpeed(file, common, 1);
    EXPECT_EQ(normal.state, ControllerStateGameOver);
    // The game-over fade plays 180 more frames, as the live match did.
    EXPECT_EQ(normal.frame, gameOverFrame + 180);
    for (uint16_t speed : {uint16_t(8), uint16_t(512)}) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(PlayAtSpeed(file, common, speed), normal);
    }
}

// A match left with Escape, before any game over: at every speed the playback stops at the
// last recorded frame, with the statistics of the playback at 1x.
TEST_F(ReplayControllerTest, ReplayWithoutGameOverEndsOnTheSameFrameAtEverySpeed)
{
    const RecordedMatch& m = PlainMatch();
    const PlaybackEnd normal = PlayAtSpeed(m.file, m.common, 1);
    EXPECT_EQ(normal.state, ControllerStatePlaying);
    EXPECT_GT(normal.damage[0] + normal.damage[1], 0) << "statistics worth comparing";
    // The tick that meets the end byte simulates one frame past the last record.
    EXPECT_EQ(normal.frame, m.ticks.back().frame + 1);
    for (uint16_t speed : {uint16_t(8), uint16_t(64), uint16_t(512)}) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(PlayAtSpeed(m.file, m.common, speed), normal);
    }
}

TEST_F(ReplayControllerTest, RestartReturnsToTheFirstFrameWithItsSettings)
{
    const RecordedMatch& m = MatchWithPause();
    auto rc = Open(m.file, m.common);
    rc->Focus();
    ASSERT_EQ(rc->state, ControllerStatePlaying);
    const Tick start{rc->game->frameCount, rc->game->ComputeChecksum()};
    // Held, so that a new view cannot take the old one's address.
    const std::shared_ptr<Viewport> spectator = rc->game->spectatorViewports.at(0);
    const int32_t firstX = rc->game->viewports.at(0)->x;

    // Play past the settings change, then "R".
    while (rc->game->frameCount < m.changeAtFrame + 100)
        ASSERT_TRUE(rc->Process()) << host.message;
    ASSERT_EQ(rc->game->settings->loadingTime, 20);
    host.latched[21] = true;
    rc->speed = 8;  // no frame this tick: see the restored state itself
    rc->slowMotion = true;
    rc->ticks = 1;
    ASSERT_TRUE(rc->Process());
    rc->speed = 1;
    rc->slowMotion = false;
    EXPECT_FALSE(host.latched[21]) << "the key's latch is consumed";
    EXPECT_EQ((Tick{rc->game->frameCount, rc->game->ComputeChecksum()}), start);
    EXPECT_EQ(rc->game->settings->loadingTime, m.originalLoadingTime);
    ASSERT_EQ(rc->game->spectatorViewports.size(), 1u);
    EXPECT_NE(rc->game->spectatorViewports[0], spectator) << "a view of its own";
    EXPECT_EQ(rc->game->viewports.size(), 2u);
    EXPECT_EQ(rc->game->viewports[0]->x, firstX);
    EXPECT_TRUE(rc->game->isGlobalSound) << "the live Game stays the sound owner";

    // The whole recording again, through the settings change, without a desync.
    std::vector<Tick> played = PlayOut(*rc);
    EXPECT_EQ(host.message, "");
    ASSERT_EQ(played.size(), m.ticks.size() + 1);
    played.pop_back();
    EXPECT_EQ(played, m.ticks);

    // "R" after the reader is gone does nothing.
    host.latched[21] = true;
    const Tick end{rc->game->frameCount, rc->game->ComputeChecksum()};
    rc->Process();
    EXPECT_EQ(rc->game->frameCount, end.frame + 1) << "one more frame, not back to the start";
}

TEST_F(ReplayControllerTest, SpeedKeys)
{
    const RecordedMatch& m = PlainMatch();
    struct Case {
        int scancode;
        bool ctrl;
        int ticks;
        int frames;  // simulated over `ticks` ticks after the key's tick
    } cases[] = {
        {39, false, 1, 512},  // "0"
        {31, false, 2, 4},    // "2": two frames a tick
        {33, true, 16, 2},    // Ctrl+"4": one frame every eighth tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scancode);
        auto rc = Open(m.file, m.common);
        rc->Focus();
        host.latched[c.scancode] = true;
        host.held[224] = c.ctrl;
        ASSERT_TRUE(rc->Process());  // the key is read at the end of this tick
        host.held[224] = false;
        const int before = rc->game->frameCount;
        for (int i = 0; i < c.ticks; ++i)
            ASSERT_TRUE(rc->Process());
        EXPECT_EQ(rc->game->frameCount - before, c.frames);
    }
}

TEST_F(ReplayControllerTest, EscapeFadesOutOver31Frames)
{
    const RecordedMatch& m = PlainMatch();
    auto rc = Open(m.file, m.common);
    rc->Focus();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(rc->Process());
    rc->OnKey(1, true);
    EXPECT_EQ(rc->fade, 31);
    EXPECT_TRUE(rc->ending);
    rc->OnKey(1, true);
    EXPECT_EQ(rc->fade, 31) << "a second Escape does not restart the fade";
    const int before = rc->game->frameCount;
    int ticks = 1;
    while (rc->Process())
        ++ticks;
    EXPECT_EQ(rc->game->frameCount - before, 31);
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(rc->state, ControllerStatePlaying);
    EXPECT_EQ(host.message, "");
}

TEST_F(ReplayControllerTest, OtherKeysDoNotReachTheWorms)
{
    const RecordedMatch& m = PlainMatch();
    auto rc = Open(m.file, m.common);
    rc->Focus();
    ASSERT_TRUE(rc->Process());
    const uint32_t controls = rc->game->worms[0]->controlStates;
    rc->OnKey(Key(0, Worm::FireKey), true);
    EXPECT_EQ(rc->game->worms[0]->controlStates, controls);
    EXPECT_EQ(rc->game->worms[0]->heldControls, 0u);
}

TEST_F(ReplayControllerTest, DamagedFilesEndWithAMessageAndNeverCrash)
{
    const RecordedMatch& m = PlainMatch();
    const Bytes plain = Decompress(m.file);
    const size_t firstFrame =
        9 + (size_t(plain[5]) << 24 | size_t(plain[6]) << 16 | size_t(plain[7]) << 8 | plain[8]);
    // Offset of the checksum at frame 1050: frame 0 carries 2 + 4 bytes, the others 2.
    const size_t checksum1050 = firstFrame + 6 + 1049 * 2 + 2;

    struct Case {
        const char* name;
        Bytes file;
        const char* message;
        bool inHeader;
    };
    Bytes wrongMagic = plain;
    wrongMagic[1] = 'X';
    Bytes newer = plain;
    newer[4] = 10;
    Bytes desync = plain;
    desync[checksum1050] ^= 1;
    Bytes badHeader(plain.begin(), plain.begin() + long(firstFrame) + 6 + 200);
    badHeader.push_back(0x90);
    const Case cases[] = {
        {"wrong magic", Compress(wrongMagic),
         "Error starting replay playback: File does not appear to be a replay", true},
        {"too recent", Compress(newer), "Error starting replay playback: Replay version is too recent", true},
        {"not compressed", plain, "Error starting replay playback: mz_inflate failed", true},
        {"empty file", Bytes{}, "Error starting replay playback: end of stream", true},
        {"cut inside a record", Compress(Bytes(plain.begin(), plain.begin() + long(checksum1050) + 2)),
         "EOF in replay: end of stream", false},
        {"desynced", Compress(desync), "Archive error in replay: Replay has desynced", false},
        {"bad header byte", Compress(badHeader), "Archive error in replay: Unexpected header byte", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.message.clear();
        auto rc = Open(c.file, m.common);
        rc->Focus();
        if (c.inHeader) {
            EXPECT_EQ(host.message, c.message);
            EXPECT_EQ(rc->CurrentGame(), nullptr);
            EXPECT_EQ(rc->CurrentLevel(), nullptr);
            EXPECT_FALSE(rc->Process()) << "ends at the next tick";
            continue;
        }
        ASSERT_EQ(rc->state, ControllerStatePlaying);
        int ticks = 0;
        while (rc->state == ControllerStatePlaying && ticks < 5000) {
            ASSERT_TRUE(rc->Process());
            ++ticks;
        }
        EXPECT_EQ(host.message, c.message);
        EXPECT_EQ(rc->state, ControllerStateGameOver);
        EXPECT_EQ(rc->reader, nullptr);
        EXPECT_EQ(rc->fade, 180 - 1) << "the fade starts from 180 in the failing frame";
        int fading = 0;
        while (rc->Process() && fading < 1000)
            ++fading;
        EXPECT_EQ(fading, 178) << "180 frames of fade with the failing one";
    }
}

TEST_F(ReplayControllerTest, RecordingWriteErrorStopsOnlyTheRecording)
{
    RecordedMatch m;
    host.file = nullptr;  // every write to the file fails
    auto lc = StartLocalMatch(host, m);
    ASSERT_TRUE(lc->replayWriter) << "the header is still held by the compressor";
    testing::internal::CaptureStdout();
    uint32_t seed = 7;
    for (int i = 0; i < 100 && lc->replayWriter; ++i) {
        // A settings change in each pause puts an incompressible text into the next frame.
        lc->Unfocus();
        m.settings->levelFile.assign(3000, ' ');
        for (char& ch : m.settings->levelFile) {
            seed = seed * 1664525u + 1013904223u;
            ch = char('!' + (seed >> 24) % 90);
        }
        lc->Focus();
        ASSERT_TRUE(lc->Process());
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lc->replayWriter, nullptr);
    EXPECT_EQ(out,
              "WARNING: Error recording replay frame: write failed\nWARNING: Replay recording aborted\n");
    const int frame = lc->game.frameCount;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(lc->Process());
    EXPECT_EQ(lc->game.frameCount, frame + 10) << "the match goes on";
    EXPECT_EQ(lc->state, ControllerStatePlaying);
    EXPECT_EQ(host.message, "");
}

}  // namespace
