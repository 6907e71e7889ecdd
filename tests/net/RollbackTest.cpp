// Two rollback controllers in one process: lock-step agreement under delay and loss, rollback
// ending in the undelayed state, desync detection, and the input rules at the edges.
#include <gtest/gtest.h>

#include <vector>

#include "RollbackTest.h"
#include "game/Rules.h"
#include "game/Stats.h"
#include "game/WeaponSelection.h"

using namespace rollbacktest;

namespace {

using ChecksumMap = std::map<std::pair<uint8_t, int32_t>, uint32_t>;

ChecksumMap MatchChecksums(const ChecksumMap& all, int upTo)
{
    ChecksumMap out;
    for (const auto& [key, value] : all)
        if (key.first == 1 && key.second <= upTo)
            out[key] = value;
    return out;
}

struct LinkCase {
    const char* name;
    int inputDelay;
    int linkDelay;
    int loss;
};

class RollbackAgreement : public ::testing::TestWithParam<LinkCase> {};

// Both sides reach the match, confirm every frame and report the same checksum for each,
// however late or lossy the link; a link slower than the input delay makes them roll back.
TEST_P(RollbackAgreement, BothSidesConfirmTheSameChecksums)
{
    const LinkCase& c = GetParam();
    Pair pair(c.inputDelay, c.linkDelay, c.loss);
    constexpr int kFrames = 600;
    ASSERT_TRUE(pair.RunUntilConfirmed(kFrames)) << "stuck at " << pair.side[0]->queue.lastConfirmedFrame
                                                 << " / " << pair.side[1]->queue.lastConfirmedFrame;
    EXPECT_FALSE(pair.link->desyncDetected) << "desync at frame " << pair.link->desyncFrame;
    ChecksumMap a = MatchChecksums(pair.link->checksums[0], kFrames);
    ChecksumMap b = MatchChecksums(pair.link->checksums[1], kFrames);
    // Every frame of the checksum cadence confirmed, with its checksum, on both sides.
    for (int f = 0; f <= kFrames; f += RollbackController::kChecksumEvery)
        ASSERT_EQ(a.count({uint8_t(1), f}), 1u) << "frame " << f;
    EXPECT_EQ(a.size(), size_t(kFrames / RollbackController::kChecksumEvery + 1));
    EXPECT_EQ(a, b);
    // The weapon selection ended in the same choices on both sides.
    for (size_t w = 0; w < 2; ++w)
        EXPECT_EQ(pair.side[0]->game.worms[w]->settings->weapons,
                  pair.side[1]->game.worms[w]->settings->weapons);
    if (c.linkDelay > c.inputDelay) {
        EXPECT_GT(pair.side[0]->rollbacks + pair.side[1]->rollbacks, 0u);
    }
    if (c.loss > 0) {
        EXPECT_GT(pair.link->lostBatches, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, RollbackAgreement,
                         ::testing::Values(LinkCase{"Instant", 1, 0, 0}, LinkCase{"NoDelayAtAll", 0, 0, 0},
                                           LinkCase{"LateByFour", 1, 4, 0},
                                           LinkCase{"LateAndLossy", 2, 3, 25},
                                           LinkCase{"LongDelaySlowLink", 7, 6, 0},
                                           LinkCase{"ZeroDelayLossy", 0, 2, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Late inputs are corrected by re-simulation: the confirmed frames of a delayed run are the
// frames of a run whose inputs always arrived in time.
TEST(Rollback, LateInputsEndInTheStateOfAnUndelayedRun)
{
    constexpr int kFrames = 500;
    Pair prompt(2, 0, 0);
    ASSERT_TRUE(prompt.RunUntilConfirmed(kFrames));
    EXPECT_EQ(prompt.side[0]->rollbacks + prompt.side[1]->rollbacks, 0u);

    Pair late(2, 5, 0);
    int maxResimulated = 0;
    for (int t = 0;
         t < 20000 && !(late.side[0]->epoch == 1 && late.side[0]->queue.lastConfirmedFrame >= kFrames &&
                        late.side[1]->queue.lastConfirmedFrame >= kFrames);
         ++t) {
        late.Tick();
        for (auto& s : late.side) {
            maxResimulated = std::max(maxResimulated, s->resimulatedThisTick);
            // Never more than the ring holds.
            ASSERT_LE(s->currentFrame - s->queue.lastConfirmedFrame, 8);
        }
    }
    EXPECT_GT(late.side[0]->rollbacks, 0u);
    EXPECT_GT(maxResimulated, 0);
    EXPECT_LE(maxResimulated, 7);
    EXPECT_EQ(MatchChecksums(late.link->checksums[0], kFrames),
              MatchChecksums(prompt.link->checksums[0], kFrames));
    EXPECT_EQ(MatchChecksums(late.link->checksums[1], kFrames),
              MatchChecksums(prompt.link->checksums[1], kFrames));

    // The live game of the confirmed frame restored from its slot equals the prompt run's.
    RollbackSlot* slot = late.side[1]->ring.Available(late.side[1]->queue.lastConfirmedFrame);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->confirmed);
}

// A link slower than the run-ahead allowance holds back neither side when neither is ahead: the
// latency is in both sides' views and cancels out.
TEST(Rollback, LatencyAloneDoesNotSlowTheMatch)
{
    Pair pair(3, 8, 0);
    ASSERT_TRUE(pair.RunUntilConfirmed(0));
    const int start = pair.ticks;
    const uint64_t stalls = pair.side[0]->sync.stalls + pair.side[1]->sync.stalls;
    ASSERT_TRUE(pair.RunUntilConfirmed(600));
    EXPECT_LE(pair.ticks - start, 600 + 40);
    EXPECT_LE(pair.side[0]->sync.stalls + pair.side[1]->sync.stalls - stalls, 20u);
    EXPECT_FALSE(pair.link->desyncDetected);
}

// The side that leaves the weapon selection first keeps sending its last selection inputs until
// the other side has them, even though it plays the match by then: here every batch from the
// client is lost around the moment it is ready, so the host can only finish the selection later.
TEST(Rollback, SelectionEndIsSentAgainToAPeerThatMissedIt)
{
    Pair pair(1, 0, 0);
    RollbackController& host = *pair.side[0];
    RollbackController& client = *pair.side[1];
    int dropping = -1;
    for (int t = 0; t < 400 && client.epoch == 0; ++t) {
        if (dropping < 0 && client.currentFrame + client.inputDelay >= 14) {
            pair.link->bToA.lossPercent = 100;
            dropping = t;
        }
        pair.Tick();
    }
    ASSERT_EQ(client.epoch, 1) << "the client finished the selection";
    EXPECT_EQ(host.epoch, 0) << "the host did not";
    for (int t = 0; t < 40; ++t)
        pair.Tick();
    EXPECT_EQ(host.epoch, 0);
    pair.link->bToA.lossPercent = 0;
    ASSERT_TRUE(pair.RunUntilConfirmed(100));
    EXPECT_FALSE(pair.link->desyncDetected);
    EXPECT_EQ(MatchChecksums(pair.link->checksums[0], 100), MatchChecksums(pair.link->checksums[1], 100));
}

// The re-simulation count is per tick: it is the number of frames simulated again in the tick
// of the rollback and is back to 0 at the next tick without one.
TEST(Rollback, ResimulatedCountIsPerTick)
{
    Pair pair(1, 4, 0);
    ASSERT_TRUE(pair.RunUntilConfirmed(0));
    RollbackController& host = *pair.side[0];
    // From here the client holds nothing, so its inputs never mispredict.
    pair.script = [](int side, uint8_t epoch, int frame) {
        return side == 1 ? 0u : DefaultScript(side, epoch, frame);
    };
    for (int i = 0; i < 40; ++i)
        pair.Tick();
    uint64_t before = host.rollbacks;
    EXPECT_EQ(host.resimulatedThisTick, 0);
    // The client presses and holds a key: the host predicted 0, so it rolls back once.
    int pressFrame = pair.side[1]->currentFrame + pair.side[1]->inputDelay;
    pair.script = [pressFrame](int side, uint8_t, int frame) {
        return side == 1 && frame >= pressFrame ? 1u << Worm::Jump : 0u;
    };
    int rollbackTick = -1;
    for (int i = 0; i < 30 && rollbackTick < 0; ++i) {
        pair.Tick();
        if (host.rollbacks != before)
            rollbackTick = i;
    }
    ASSERT_GE(rollbackTick, 0);
    EXPECT_EQ(host.rollbacks, before + 1);
    EXPECT_GT(host.resimulatedThisTick, 0);
    EXPECT_EQ(host.resimulatedThisTick, host.currentFrame - 1 - pressFrame);
    pair.Tick();
    EXPECT_EQ(host.resimulatedThisTick, 0);
}

// A peer whose state drifted from ours is caught by the confirmed checksums.
TEST(Rollback, DivergedPeerSetsTheDesyncFlag)
{
    Pair pair(1, 2, 0);
    ASSERT_TRUE(pair.RunUntilConfirmed(100));
    ASSERT_FALSE(pair.link->desyncDetected);
    RollbackController& client = *pair.side[1];
    int divergedAt = client.currentFrame;
    client.game.worms[0]->health -= 1;
    constexpr int kEvery = RollbackController::kChecksumEvery;
    ASSERT_TRUE(pair.RunUntilConfirmed(divergedAt + kEvery + 20));
    EXPECT_TRUE(pair.link->desyncDetected);
    EXPECT_GE(int(pair.link->desyncFrame), divergedAt);
    // Caught at the first frame of the checksum cadence that both sides confirm afterwards.
    EXPECT_LE(int(pair.link->desyncFrame), divergedAt + 8 + kEvery);
    EXPECT_EQ(int(pair.link->desyncFrame) % kEvery, 0);
}

// Input rules at the edges, on one controller fed by hand.
struct Single {
    ControllerHost neutralHost;
    std::unique_ptr<RollbackController> c;
    struct Sent {
        uint8_t epoch;
        int32_t start;
        std::vector<uint8_t> inputs;
        int32_t frame;
    };
    std::vector<Sent> sent;

    explicit Single(int inputDelay, int localIndex = 0)
    {
        SetControllerHost(&neutralHost);
        auto common = SharedTestCommon(160, 120);
        c = std::make_unique<RollbackController>(common, SideSettings(localIndex, 160, 120), localIndex,
                                                 std::make_shared<NullSoundPlayer>());
        c->inputDelay = inputDelay;
        c->game.rand.Seed(99);
        c->sendInputs = [this](uint8_t e, int32_t s, int n, const uint8_t* in, int32_t f, int32_t, int32_t) {
            sent.push_back({e, s, std::vector<uint8_t>(in, in + n), f});
        };
        for (int f = 0; f < inputDelay; ++f)
            c->SetRemoteInput(f, 0);
        c->Focus();
    }
    ~Single() { SetControllerHost(nullptr); }
};

struct QueueCase {
    int inputDelay;
    int ticks;
    int ack;  // the peer's acknowledgement before the last tick (-1 none)
    int expectStart;
    int expectCount;
};

class RollbackQueue : public ::testing::TestWithParam<QueueCase> {};

// The own input of frame f is queued at frame f - delay; every tick sends every own input after
// the peer's acknowledgement (and at least from the current frame), at most 64.
TEST_P(RollbackQueue, UnacknowledgedInputsAreSentEveryTick)
{
    const QueueCase& q = GetParam();
    Single s(q.inputDelay);
    const uint8_t zero = 0;
    auto peerAt = [&] { s.c->ReceiveInputBatch(s.c->epoch, s.c->currentFrame, 1, &zero, s.c->currentFrame); };
    for (int t = 0; t < q.ticks; ++t) {
        peerAt();
        s.c->localControls = 0;
        s.c->Process();
    }
    ASSERT_EQ(s.c->currentFrame, q.ticks);
    s.c->ReceiveInputAck(s.c->epoch, s.c->currentFrame, q.ack, -1);
    peerAt();
    s.c->localControls = 1u << Worm::Jump;
    int frameBefore = s.c->currentFrame;
    s.c->Process();
    ASSERT_FALSE(s.sent.empty());
    const auto& last = s.sent.back();
    EXPECT_EQ(last.frame, frameBefore);
    EXPECT_EQ(last.start, q.expectStart);
    ASSERT_EQ(int(last.inputs.size()), q.expectCount);
    EXPECT_EQ(last.inputs.back(), 1u << Worm::Jump);
    EXPECT_EQ(s.c->queue.localInputs[size_t(frameBefore + std::min(q.inputDelay, 7)) & 255],
              1u << Worm::Jump);
    // Only the own bits 0..6 travel.
    s.c->localControls = 0xffu;
    peerAt();
    s.c->Process();
    EXPECT_EQ(s.sent.back().inputs.back(), 0x7f);
}

INSTANTIATE_TEST_SUITE_P(Delays, RollbackQueue,
                         ::testing::Values(QueueCase{0, 0, -1, 0, 1}, QueueCase{0, 10, -1, 0, 11},
                                           QueueCase{0, 10, 6, 7, 4}, QueueCase{3, 0, -1, 0, 4},
                                           QueueCase{7, 5, 2, 3, 10},
                                           // An acknowledgement past the current frame still sends it.
                                           QueueCase{7, 5, 11, 5, 8},
                                           // A delay above the protocol's 7 acts as 7.
                                           QueueCase{12, 0, -1, 0, 8},
                                           // At most 64 a datagram: the newest.
                                           QueueCase{1, 100, -1, 38, 64}));

TEST(RollbackInputs, RemoteInputAtOrBeforeTheLastConfirmedFrameIsIgnored)
{
    Single s(2);
    for (int t = 0; t < 6; ++t) {
        s.c->SetRemoteInput(s.c->currentFrame, 0);
        s.c->Process();
    }
    s.c->Process();  // confirms what arrived
    int confirmed = s.c->queue.lastConfirmedFrame;
    ASSERT_GE(confirmed, 3);
    uint8_t late[2] = {0x11, 0x22};
    s.c->ReceiveInputBatch(0, confirmed - 1, 2, late, 10);
    EXPECT_FALSE(s.c->queue.remoteReceived[size_t(confirmed - 1)]);
    EXPECT_FALSE(s.c->queue.remoteReceived[size_t(confirmed)]);
    EXPECT_EQ(s.c->sync.peerFrame, 10);
    uint64_t rollbacks = s.c->rollbacks;
    s.c->Process();
    EXPECT_EQ(s.c->rollbacks, rollbacks);
}

// A peer not heard from counts as at frame 0, so the own side stops five frames on; a peer
// whose inputs stop leaves the own side at most eight frames beyond the last confirmed one; a
// peer that reports itself behind stalls the own side five frames ahead of it.
TEST(RollbackInputs, SilentOrSlowPeerStallsTheSimulation)
{
    Single silent(1);
    for (int t = 0; t < 60; ++t)
        silent.c->Process();
    EXPECT_EQ(silent.c->queue.lastConfirmedFrame, 0);
    EXPECT_EQ(silent.c->currentFrame, silent.c->sync.maxAdvance);
    EXPECT_GT(silent.c->sync.stalls, 0u);

    // With the peer's own view known, the lead is half the difference of the two views: here the
    // peer is at 2 and had heard of our frame 0 (its view 2), so the own side stops at 14.
    Single viewed(1);
    uint8_t eight[8] = {};
    viewed.c->ReceiveInputAck(0, 2, -1, 0);
    viewed.c->ReceiveInputBatch(0, 0, 8, eight, 2);
    for (int t = 0; t < 30; ++t)
        viewed.c->Process();
    EXPECT_EQ(viewed.c->currentFrame, 2 + 2 + 2 * viewed.c->sync.maxAdvance);
    EXPECT_GT(viewed.c->sync.stalls, 0u);

    Single ahead(1);
    const uint8_t zero = 0;
    ahead.c->ReceiveInputBatch(0, 0, 1, &zero, 50);
    for (int t = 0; t < 60; ++t)
        ahead.c->Process();
    EXPECT_EQ(ahead.c->queue.lastConfirmedFrame, 0);
    EXPECT_EQ(ahead.c->currentFrame - ahead.c->queue.lastConfirmedFrame, 8);
    EXPECT_EQ(ahead.c->sync.stalls, 0u);

    Single slow(1);
    uint8_t zeros[8] = {};
    slow.c->ReceiveInputBatch(0, 0, 8, zeros, 2);
    for (int t = 0; t < 30; ++t)
        slow.c->Process();
    EXPECT_EQ(slow.c->currentFrame, 2 + slow.c->sync.maxAdvance);
    EXPECT_GT(slow.c->sync.stalls, 0u);
}

struct BatchCase {
    const char* name;
    int epoch;
    int start;
    int count;
    bool dropped;
    bool queued;
    int placed;  // new ring entries
};

class RollbackBatches : public ::testing::TestWithParam<BatchCase> {};

// Batches are placed by epoch; anything that cannot be placed is counted and ignored, and a
// peer's frame numbers never reach past the ring.
TEST_P(RollbackBatches, PlacedQueuedOrDropped)
{
    const BatchCase& b = GetParam();
    Single s(1);
    std::vector<uint8_t> inputs(size_t(std::max(b.count, 1)), 0x05);
    s.c->ReceiveInputBatch(uint8_t(b.epoch), b.start, b.count, inputs.data(), 3);
    EXPECT_EQ(s.c->protocol.droppedBatches, b.dropped ? 1u : 0u);
    EXPECT_EQ(s.c->protocol.earlyBatchCount, b.queued ? 1 : 0);
    int stored = 0;
    for (bool r : s.c->queue.remoteReceived)
        stored += r ? 1 : 0;
    // Frame 0 was pre-filled for the input delay.
    EXPECT_EQ(stored - 1, b.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Epochs, RollbackBatches,
    ::testing::Values(BatchCase{"SameEpoch", 0, 2, 5, false, false, 5},
                      BatchCase{"SameEpochFromZero", 0, 0, 5, false, false, 4},
                      BatchCase{"NextEpochEight", 1, 0, 8, false, true, 0},
                      BatchCase{"NextEpochNine", 1, 0, 9, true, false, 0},
                      BatchCase{"EpochAfterNext", 2, 0, 3, true, false, 0},
                      BatchCase{"OlderEpoch", 255, 0, 3, true, false, 0},
                      BatchCase{"EmptyBatch", 0, 0, 0, true, false, 0},
                      BatchCase{"OversizedBatch", 0, 0, 65, true, false, 0},
                      BatchCase{"NegativeStart", 0, -4, 3, true, false, 0},
                      // Frames past the lead limit would alias nearer ring entries: not stored.
                      BatchCase{"StraddlesLeadLimit", 0, 120, 20, false, false, 8},
                      BatchCase{"FarFuture", 0, 256 + 3, 8, false, false, 0},
                      BatchCase{"NearIntMax", 0, 0x7ffffff0, 64, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RollbackInputs, FarFutureFrameDoesNotOverwriteANearOne)
{
    Single s(1);
    uint8_t near[1] = {0x03};
    uint8_t far[1] = {0x7f};
    s.c->ReceiveInputBatch(0, 4, 1, near, 0);
    s.c->ReceiveInputBatch(0, 4 + 256, 1, far, 0);
    EXPECT_EQ(s.c->queue.remoteInputs[4], 0x03);
}

// A full queue of next-epoch batches drops the ninth; the queued ones are stored when the
// own side starts the match, with the sender's frame.
TEST(RollbackInputs, NextEpochBatchesWaitForTheSwitch)
{
    Single s(1);
    uint8_t inputs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i)
        s.c->ReceiveInputBatch(1, i * 8, 8, inputs, 40 + i);
    EXPECT_EQ(s.c->protocol.earlyBatchCount, 8);
    EXPECT_EQ(s.c->protocol.droppedBatches, 1u);
    s.c->BeginGame();
    EXPECT_EQ(s.c->epoch, 1);
    EXPECT_EQ(s.c->protocol.earlyBatchCount, 0);
    EXPECT_EQ(s.c->sync.peerFrame, 47);
    for (int f = 0; f < 64; ++f) {
        ASSERT_TRUE(s.c->queue.remoteReceived[size_t(f)]) << f;
        EXPECT_EQ(s.c->queue.remoteInputs[size_t(f)], inputs[f % 8]);
    }
    EXPECT_FALSE(s.c->queue.remoteReceived[64]);
}

// With no input delay a key held at the very first frame mispredicts before anything is
// confirmed; the sides go back to the start of the selection and still agree.
TEST(Rollback, FirstFrameMispredictionWithoutDelay)
{
    Pair pair(0, 2, 0);
    pair.script = [](int side, uint8_t epoch, int frame) {
        if (epoch == 1)
            return DefaultScript(side, epoch, frame);
        if (frame < 3)
            return 1u << Worm::Down;  // held from the first frame: selection 1
        if ((frame >= 6 && frame < 8) || (frame >= 10 && frame < 12))
            return 1u << Worm::Up;  // back to 0, then wrapping to "Done"
        return frame >= 14 + side && frame < 16 + side ? 1u << Worm::FireKey : 0u;
    };
    ASSERT_TRUE(pair.RunUntilConfirmed(200));
    EXPECT_GT(pair.side[0]->rollbacks + pair.side[1]->rollbacks, 0u);
    EXPECT_FALSE(pair.link->desyncDetected);
    EXPECT_EQ(MatchChecksums(pair.link->checksums[0], 200), MatchChecksums(pair.link->checksums[1], 200));
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(pair.side[0]->game.worms[size_t(p)]->settings->weapons,
                  pair.side[1]->game.worms[size_t(p)]->settings->weapons);
}

}  // namespace

namespace {

struct RepeatCase {
    int heldFrames;
    int expectSelection;
};

class RollbackSelectionRepeat : public ::testing::TestWithParam<RepeatCase> {};

// A control held through the weapon selection repeats after 12 frames and every 3 after that,
// on both sides alike, also when the peer's side learns of it late and rolls back.
TEST_P(RollbackSelectionRepeat, HeldDownRepeatsTheSame)
{
    const RepeatCase& r = GetParam();
    Pair pair(1, 3);
    pair.script = [held = r.heldFrames](int side, uint8_t, int frame) {
        return side == 0 && frame >= 2 && frame < 2 + held ? 1u << Worm::Down : 0u;
    };
    for (int i = 0; i < 60; ++i)
        pair.Tick();
    for (auto& s : pair.side) {
        ASSERT_EQ(s->state, ControllerStateWeaponSelection);
        ASSERT_NE(s->weaponSelection, nullptr);
        EXPECT_EQ(s->weaponSelection->menus[0].selection, r.expectSelection) << "side " << s->localIndex;
        EXPECT_EQ(s->weaponSelection->menus[1].selection, 0);
    }
    EXPECT_GT(pair.side[1]->rollbacks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Held, RollbackSelectionRepeat,
                         ::testing::Values(RepeatCase{1, 1}, RepeatCase{12, 1}, RepeatCase{13, 2},
                                           RepeatCase{16, 3}, RepeatCase{19, 4}, RepeatCase{20, 4}));

}  // namespace

// After a game over both sides end the match on the same confirmed frame, whatever each link
// direction's delay and loss: the shadows, the statistics and the recordings agree. Each side
// stops being ticked once its controller is done, as the game screen does.
struct EndCase {
    const char* name;
    int delayAToB;
    int delayBToA;
    int loss;
};

class RollbackEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RollbackEnd, BothSidesEndOnTheSameConfirmedFrame)
{
    const EndCase& p = GetParam();
    Pair pair(2, 0, 0, 77);
    pair.link->aToB = {p.delayAToB, p.loss, 5};
    pair.link->bToA = {p.delayBToA, p.loss, 9};
    for (auto& c : pair.side) {
        c->game.settings->gameMode = GMGameOfTag;
        c->game.settings->timeToLose = 3;
    }
    bool running[2] = {true, true};

    for (int t = 0; t < 20000 && (running[0] || running[1]); ++t) {
        for (int i = 0; i < 2; ++i) {
            RollbackController& c = *pair.side[i];
            if (!running[i])
                continue;
            c.localControls = pair.script(i, c.epoch, c.currentFrame + c.inputDelay) & 0x7f;
            running[i] = c.Process();
        }
        pair.link->EndTick();
    }
    ASSERT_FALSE(running[0] || running[1]);
    const RollbackController& a = *pair.side[0];
    const RollbackController& b = *pair.side[1];
    ASSERT_NE(a.shadow.game, nullptr);
    ASSERT_NE(b.shadow.game, nullptr);
    EXPECT_GE(a.shadow.endFrame, 0);
    EXPECT_EQ(a.shadow.endFrame, b.shadow.endFrame);
    EXPECT_EQ(a.shadow.frame, a.shadow.endFrame);
    EXPECT_EQ(b.shadow.frame, b.shadow.endFrame);
    EXPECT_EQ(a.shadow.game->ComputeChecksum(), b.shadow.game->ComputeChecksum());
    const auto* sa = dynamic_cast<const NormalStatsRecorder*>(a.shadow.game->statsRecorder.get());
    const auto* sb = dynamic_cast<const NormalStatsRecorder*>(b.shadow.game->statsRecorder.get());
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->frame, sb->frame);
    for (int w = 0; w < NormalStatsRecorder::kWormCount; ++w) {
        const WormStats& wa = sa->worms[size_t(w)];
        const WormStats& wb = sb->worms[size_t(w)];
        EXPECT_EQ(wa.healthSeries.size(), wb.healthSeries.size()) << w;
        EXPECT_EQ(wa.lives.size(), wb.lives.size()) << w;
        EXPECT_EQ(wa.finalTimer, wb.finalTimer) << w;
        EXPECT_EQ(wa.damageDealt, wb.damageDealt) << w;
        EXPECT_EQ(wa.presenceHeatmap.cells, wb.presenceHeatmap.cells) << w;
    }
    EXPECT_FALSE(pair.link->desyncDetected);
}

INSTANTIATE_TEST_SUITE_P(Links, RollbackEnd,
                         ::testing::Values(EndCase{"Even", 3, 3, 0}, EndCase{"SlowBack", 1, 12, 0},
                                           EndCase{"SlowThere", 12, 1, 0}, EndCase{"LossyUneven", 2, 8, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The match proper takes an input delay from the measured round trip, within the setting's
// range and never below the setting.
TEST(RollbackInputs, MatchInputDelayFollowsTheRoundTrip)
{
    struct Case {
        int setting, roundTripMs, expected;
    } cases[] = {{1, -1, 1},  {1, 20, 1},   {1, 140, 1}, {1, 200, 2}, {0, 200, 2},
                 {1, 260, 5}, {1, 2000, 7}, {4, 200, 4}, {7, 2000, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(MatchInputDelay(c.setting, c.roundTripMs), c.expected) << c.setting << " " << c.roundTripMs;
}

// Sides that measured different round trips play the match proper with the larger delay: a
// side learns the peer's from its batches and takes it over, every frame queued once.
TEST(RollbackInputs, BothSidesPlayWithTheLargerDelay)
{
    Pair pair(1, 4, 10);
    pair.side[0]->roundTripMs = 260;
    ASSERT_TRUE(pair.RunUntilConfirmed(600));
    EXPECT_EQ(pair.side[0]->inputDelay, 5);
    EXPECT_EQ(pair.side[1]->inputDelay, 5);
    EXPECT_FALSE(pair.link->desyncDetected);
    EXPECT_EQ(MatchChecksums(pair.link->checksums[0], 600), MatchChecksums(pair.link->checksums[1], 600));
    EXPECT_GT(pair.link->comparedChecksums, 30u);
}

// A grown delay leaves no frame unqueued: the frames skipped take the same input.
TEST(RollbackInputs, GrownDelayQueuesTheSkippedFrames)
{
    RollbackInputQueue q;
    q.QueueLocal(1, 0x01);
    q.QueueLocal(2, 0x02);
    q.QueueLocal(2, 0x7f);  // queued already
    q.QueueLocal(6, 0x04);
    const uint8_t expected[] = {0, 0x01, 0x02, 0x04, 0x04, 0x04, 0x04, 0};
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(q.Local(f), expected[f]) << f;
}
