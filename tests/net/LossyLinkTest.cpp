// Two sessions over real ENet on 127.0.0.1 with an impairment relay between them: delay with
// jitter, loss, loss in bursts, duplicates and reordering each way. Scripted matches and their
// rematches keep confirming frames to the end with equal checksums on both sides; the link
// outlives cuts in the lobby and in the level transfer, and a side that leaves is heard of.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/Worm.h"
#include "tests/net/relay/LossyRelay.h"
#include "net/NetSession.h"
#include "net/RollbackController.h"
#include "tests/game/GameTestCommon.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::BundledCommon;
using nettest::kTcDir;

uint64_t NowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

LossyRelay::Impairment Harsh(int lossPercent = 10)
{
    LossyRelay::Impairment im;
    im.minDelayMs = 50;
    im.maxDelayMs = 150;
    im.lossPercent = lossPercent;
    im.duplicatePercent = 5;
    im.burstEveryMs = 3000;
    im.burstMinMs = 100;
    im.burstMaxMs = 400;
    return im;
}

// One budget for a whole test, scaled to the build: each step may take what the steps before it
// left over.
struct Budget {
    uint64_t deadline;
    explicit Budget(int ms) : deadline(NowMs() + uint64_t(ms) * uint64_t(nettest::kBuildSlowness)) {}
    int Left() const { return int(deadline > NowMs() ? deadline - NowMs() : 0); }
};

struct Side {
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<NetSession> session;
    std::unique_ptr<NetMatchController> controller;
    std::map<std::pair<uint8_t, int32_t>, uint32_t> sums;

    Side()
    {
        settings->recordReplays = false;
        settings->inputDelay = 3;
        settings->lives = 99;
        session = std::make_unique<NetSession>(BundledCommon(), settings, NodeFromNativePath(kTcDir));
    }
    RollbackController& C() { return static_cast<RollbackController&>(*controller); }
};

struct LossyLink : ::testing::Test {
    ControllerHost neutral;
    Side side[2];
    std::unique_ptr<LossyRelay> relay;
    uint64_t longestStillMs = 0;  // the longest time without a newly confirmed frame on a side
    int largestBatch = 0;         // inputs in the largest batch sent
    bool advanced = false;        // a side simulated a new frame in this round of the pump

    void SetUp() override { SetControllerHost(&neutral); }
    void TearDown() override { SetControllerHost(nullptr); }

    // The host listens, the relay stands in front of it and the client joins the relay.
    void Connect(const LossyRelay::Impairment& im, uint32_t seed = 77)
    {
        ASSERT_TRUE(side[0].session->HostLan(0));
        const uint16_t hostPort = side[0].session->transport.GetHost()->address.port;
        relay = std::make_unique<LossyRelay>(hostPort, im, im, seed);
        ASSERT_TRUE(relay->Open());
        ASSERT_TRUE(side[1].session->JoinLan("127.0.0.1", relay->Port()));
    }

    bool Lost() const
    {
        for (const Side& s : side)
            if (s.session->state == NetSessionState::PeerDisconnected ||
                s.session->state == NetSessionState::Failed)
                return true;
        return false;
    }

    // Both sides into the rematch lobby; the client is ready first, then the host, which starts.
    bool Rematch(const Budget& budget)
    {
        for (Side& s : side)
            s.session->FinishMatch();
        side[1].session->ToggleReady();
        if (!Pump([&] { return side[0].session->remoteReady != 0; }, budget.Left()))
            return false;
        side[0].session->ToggleReady();
        return true;
    }

    // A match from its start until both sides confirmed `frames` frames, with equal checksums.
    void PlayMatch(int frames, const Budget& budget)
    {
        ASSERT_TRUE(StartMatch()) << "lost: " << Lost();
        ASSERT_TRUE(PlayUntilConfirmed(frames, budget.Left()))
            << side[0].C().queue.lastConfirmedFrame << " / " << side[1].C().queue.lastConfirmedFrame
            << ", lost: " << Lost();
        ExpectAgreement(frames);
    }

    bool Pump(const std::function<bool()>& step, int ms)
    {
        const uint64_t deadline = NowMs() + uint64_t(ms);
        while (NowMs() < deadline) {
            relay->Pump(NowMs());
            for (Side& s : side)
                s.session->Poll();
            if (step())
                return true;
            // Wait for the link only when no side could move on: the match then runs as fast as
            // the machine allows and not at the mercy of the sleep's granularity under load.
            if (!advanced)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            advanced = false;
        }
        return false;
    }

    bool StartMatch()
    {
        if (!Pump(
                [&] {
                    return side[0].session->state == NetSessionState::InGame &&
                           side[1].session->state == NetSessionState::InGame;
                },
                20000 * nettest::kBuildSlowness))
            return false;
        for (Side& s : side) {
            s.controller = s.session->TakeController();
            if (!dynamic_cast<RollbackController*>(s.controller.get()))
                return false;
            s.sums.clear();
            auto send = s.controller->onChecksum;
            s.controller->onChecksum = [send, &sums = s.sums](uint8_t e, int32_t f, uint32_t v) {
                sums[{e, f}] = v;
                send(e, f, v);
            };
            auto sendInputs = s.controller->sendInputs;
            s.controller->sendInputs = [sendInputs, this](uint8_t e, int32_t start, int n, const uint8_t* in,
                                                          int32_t f, int32_t ack, int32_t heard) {
                largestBatch = std::max(largestBatch, n);
                sendInputs(e, start, n, in, f, ack, heard);
            };
            s.controller->Focus();
        }
        return true;
    }

    // Ticks both sides (Up to "Done" and Fire in the selection, scripted controls in the match)
    // until both have confirmed `frame` of the match.
    bool PlayUntilConfirmed(int frame, int ms)
    {
        int lastConfirmed[2] = {-2, -2};
        uint8_t lastEpoch[2] = {255, 255};
        uint64_t since[2] = {NowMs(), NowMs()};
        return Pump(
            [&] {
                bool done = true;
                const uint64_t now = NowMs();
                for (int i = 0; i < 2; ++i) {
                    RollbackController& c = side[i].C();
                    const int f = c.currentFrame + c.inputDelay;
                    uint32_t bits = 0;
                    if (c.state == ControllerStateWeaponSelection)
                        bits = (f % 40 >= 10 && f % 40 < 12)   ? 1u << Worm::Up
                               : (f % 40 >= 20 && f % 40 < 22) ? 1u << Worm::FireKey
                                                               : 0u;
                    else
                        bits = gametest::ScriptedControls(f, c.localIndex);
                    c.localControls = bits;
                    const int before = c.currentFrame;
                    c.Process();
                    advanced = advanced || c.currentFrame != before;
                    if (c.queue.lastConfirmedFrame != lastConfirmed[i] || c.epoch != lastEpoch[i]) {
                        lastConfirmed[i] = c.queue.lastConfirmedFrame;
                        lastEpoch[i] = c.epoch;
                        since[i] = now;
                    }
                    longestStillMs = std::max(longestStillMs, now - since[i]);
                    done = done && c.gameStarted && c.queue.lastConfirmedFrame >= frame;
                }
                return done;
            },
            ms);
    }

    void ExpectAgreement(int frames)
    {
        for (Side& s : side)
            EXPECT_FALSE(s.session->desyncDetected) << "desync at frame " << s.session->desyncFrame;
        const uint8_t match = side[0].C().epoch;
        ASSERT_EQ(side[1].C().epoch, match);
        size_t compared = 0;
        for (const auto& [key, value] : side[0].sums) {
            if (key.first != match || key.second > frames)
                continue;
            auto other = side[1].sums.find(key);
            ASSERT_NE(other, side[1].sums.end()) << "frame " << key.second;
            EXPECT_EQ(other->second, value) << "frame " << key.second;
            ++compared;
        }
        // Every 16th frame and the frames a replay file stores a checksum for.
        EXPECT_GE(compared, size_t(frames / RollbackController::kChecksumEvery + 1));
    }
};

TEST_F(LossyLink, MatchAndRematchKeepConfirmingOverAnImpairedRelay)
{
    constexpr int kFrames = 3000;
    const uint64_t started = NowMs();
    const Budget budget(85000);
    Connect(Harsh());

    PlayMatch(kFrames, budget);
    ASSERT_TRUE(Rematch(budget));
    PlayMatch(kFrames, budget);
    EXPECT_EQ(side[0].C().epoch, 3);

    // The link was as bad as meant, both ways.
    for (const LossyRelay::Counts* c : {&relay->toTargetCounts, &relay->fromTargetCounts}) {
        EXPECT_GT(c->dropped, c->received / 20);
        EXPECT_GT(c->bursts, 0u);
        EXPECT_GT(c->duplicated, 0u);
        EXPECT_GT(c->reordered, 0u);
    }
    // Never a freeze: frames kept being confirmed all along.
    EXPECT_LT(longestStillMs, 2000u);
    EXPECT_LE(largestBatch, RollbackInputQueue::kMaxBatchInputs);
    std::fprintf(
        stderr, "[lossy link] %llu ms wall, longest wait %llu ms, largest batch %d, rollbacks %llu / %llu\n",
        static_cast<unsigned long long>(NowMs() - started), static_cast<unsigned long long>(longestStillMs),
        largestBatch, static_cast<unsigned long long>(side[0].C().rollbacks),
        static_cast<unsigned long long>(side[1].C().rollbacks));
}

// A fifth of the datagrams lost each way and bursts of up to 0.4 s: ENet keeps the link through
// every match and every lobby, whatever reliable command went unanswered for a while.
TEST_F(LossyLink, MatchesAtTwentyPercentLossWithBurstsRunToTheirEnd)
{
    constexpr int kMatches = 3;
    constexpr int kFrames = 1500;
    const Budget budget(100000);
    Connect(Harsh(20), 91);
    for (int match = 0; match < kMatches; ++match) {
        SCOPED_TRACE("match " + std::to_string(match));
        if (match > 0) {
            ASSERT_TRUE(Rematch(budget)) << "lost: " << Lost();
        }
        PlayMatch(kFrames, budget);
        ASSERT_FALSE(Lost());
    }
    EXPECT_GT(relay->toTargetCounts.bursts, 0u);
    EXPECT_GT(relay->toTargetCounts.dropped, relay->toTargetCounts.received / 6);
}

// Nothing gets through for 5 s, once in the rematch lobby and once just as the host sends the
// next level: both sides wait it out and the next match is played.
TEST_F(LossyLink, FiveSecondCutsInTheLobbyAndTheLevelTransferEndNothing)
{
    constexpr int kFrames = 300;
    constexpr uint64_t kCutMs = 5000;
    const Budget budget(80000);
    LossyRelay::Impairment im = Harsh(5);
    im.burstEveryMs = 0;
    Connect(im);
    PlayMatch(kFrames, budget);

    // In the lobby: the client's Ready is sent into the cut.
    for (Side& s : side)
        s.session->FinishMatch();
    relay->CutUntil(NowMs() + kCutMs);
    side[1].session->ToggleReady();
    ASSERT_TRUE(Pump([&] { return side[0].session->remoteReady != 0 || Lost(); }, budget.Left()));
    ASSERT_FALSE(Lost());
    // In the level transfer: the host starts the rematch, its Hello and level go into the cut.
    relay->CutUntil(NowMs() + kCutMs);
    side[0].session->ToggleReady();
    ASSERT_EQ(side[0].session->state, NetSessionState::InGame);
    PlayMatch(kFrames, budget);
    EXPECT_FALSE(Lost());
}

// A side that leaves while the link loses everything still tells the other: the close is sent
// again until answered, and the other side shows the loss at once instead of after the match's
// fifteen seconds without input.
TEST_F(LossyLink, ASideThatLeavesDuringALossSpellIsHeardOf)
{
    const Budget budget(40000);
    LossyRelay::Impairment im = Harsh(0);
    im.burstEveryMs = 0;
    Connect(im);
    PlayMatch(200, budget);
    for (Side& s : side)
        s.session->FinishMatch();
    // The host leaves the lobby the way its DISCONNECT item does, as 0.6 s of loss begin.
    relay->CutUntil(NowMs() + 600);
    const uint64_t left = NowMs();
    side[0].session->Disconnect();
    ASSERT_TRUE(
        Pump([&] { return side[1].session->state == NetSessionState::PeerDisconnected; }, budget.Left()));
    EXPECT_LT(NowMs() - left, 3000u);
}

}  // namespace
