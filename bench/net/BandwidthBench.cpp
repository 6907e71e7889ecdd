// A network match between two sessions over real ENet on 127.0.0.1 through the impairment relay
// (50-150 ms delay each way), ticking at the game's 14 ms: the bytes per second each way at 0 %
// and 10 % loss with the share of input batches sent that never arrived, and the share of real
// time the match keeps with default settings at 0 % and 20 % loss. BM_InputBatchThrottle keeps
// the relay's order despite the jitter and loses nothing: what does not arrive there was dropped
// by ENet's packet throttle, which backs off on unreliable packets when round trips vary. (With
// reordering ENet also discards an unsequenced packet that arrives after one of the next window
// of 1,024.)
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/Worm.h"
#include "net/NetSession.h"
#include "net/RollbackController.h"
#include "tests/game/GameTestCommon.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/relay/LossyRelay.h"

namespace {

constexpr int kTickMs = 14;
constexpr int kMeasureMs = 6000;
constexpr int kRealTimeMeasureMs = 20000;
// An IPv4 and a UDP header around every datagram.
constexpr uint64_t kUdpIpHeaderBytes = 28;

uint64_t NowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

struct Peer {
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<NetSession> session;
    std::unique_ptr<NetMatchController> controller;
    // inputDelay < 0: the settings' default.
    explicit Peer(int inputDelay)
    {
        settings->recordReplays = false;
        settings->lives = 99;
        if (inputDelay >= 0)
            settings->inputDelay = inputDelay;
        session = std::make_unique<NetSession>(nettest::BundledCommon(), settings,
                                               NodeFromNativePath(nettest::kTcDir));
    }
    RollbackController* C() { return static_cast<RollbackController*>(controller.get()); }
};

// What a match over the relay did in its measured window.
struct MatchRun {
    bool started = false;
    double seconds = 0;
    LossyRelay::Counts toHost, toClient;            // during the window
    int framesAdvanced[2] = {0, 0};                 // by each side during the window
    int confirmedFrame = 0;                         // the host's at the end
    int inputDelay = 0;                             // the host's at the end
    uint64_t batchesSent = 0, batchesReceived = 0;  // by both sides, from the first
};

LossyRelay::Counts Since(const LossyRelay::Counts& now, const LossyRelay::Counts& then)
{
    LossyRelay::Counts d;
    d.received = now.received - then.received;
    d.bytes = now.bytes - then.bytes;
    return d;
}

// Two sessions over real ENet on 127.0.0.1 through the relay (50-150 ms each way and `loss` %
// loss), ticking at the game's 14 ms with the program's catch-up after an overrun; measures
// `measureMs` of the match proper; `inOrder` keeps the relay's order despite the jitter.
MatchRun RunMatch(int loss, int inputDelay, int measureMs, bool inOrder = false)
{
    MatchRun run;
    ControllerHost neutral;
    SetControllerHost(&neutral);
    {
        Peer peer[2] = {Peer(inputDelay), Peer(inputDelay)};
        peer[0].session->HostLan(0);
        LossyRelay::Impairment im;
        im.minDelayMs = 50;
        im.maxDelayMs = 150;
        im.lossPercent = loss;
        im.keepOrder = inOrder;
        LossyRelay relay(peer[0].session->transport.GetHost()->address.port, im, im, 5);
        relay.Open();
        peer[1].session->JoinLan("127.0.0.1", relay.Port());

        for (Peer& p : peer) {
            auto received = p.session->transport.onInputBatch;
            p.session->transport.onInputBatch = [received, &run](uint8_t e, uint32_t st, uint8_t c,
                                                                 const uint8_t* in, uint32_t sf) {
                ++run.batchesReceived;
                received(e, st, c, in, sf);
            };
        }
        uint64_t measureFrom = 0;
        LossyRelay::Counts toHost{}, toClient{};
        int framesFrom[2] = {0, 0};
        uint64_t next = NowMs();
        const uint64_t giveUp = next + 60000 + uint64_t(measureMs);
        while (NowMs() < giveUp) {
            const uint64_t now = NowMs();
            relay.Pump(now);
            for (Peer& p : peer) {
                p.session->Poll();
                if (!p.controller && p.session->state == NetSessionState::InGame) {
                    p.controller = p.session->TakeController();
                    p.controller->Focus();
                    auto send = p.controller->sendInputs;
                    p.controller->sendInputs = [send, &run](uint8_t e, int32_t start, int n,
                                                            const uint8_t* in, int32_t f, int32_t ack,
                                                            int32_t heard) {
                        ++run.batchesSent;
                        send(e, start, n, in, f, ack, heard);
                    };
                }
            }
            if (now >= next && peer[0].controller && peer[1].controller) {
                next += kTickMs;
                for (Peer& p : peer) {
                    RollbackController& c = *p.C();
                    const int f = c.currentFrame + c.inputDelay;
                    c.localControls = c.state == ControllerStateWeaponSelection
                                          ? (f % 40 == 10   ? 1u << Worm::Up
                                             : f % 40 == 20 ? 1u << Worm::FireKey
                                                            : 0u)
                                          : gametest::ScriptedControls(f, c.localIndex);
                    c.Process();
                }
                const bool playing = peer[0].C()->gameStarted && peer[1].C()->gameStarted;
                if (playing && measureFrom == 0) {
                    measureFrom = now;
                    toHost = relay.toTargetCounts;
                    toClient = relay.fromTargetCounts;
                    for (int i = 0; i < 2; ++i)
                        framesFrom[i] = peer[i].C()->currentFrame;
                }
                if (measureFrom && now >= measureFrom + uint64_t(measureMs)) {
                    run.started = true;
                    run.seconds = double(now - measureFrom) / 1000.0;
                    run.toHost = Since(relay.toTargetCounts, toHost);
                    run.toClient = Since(relay.fromTargetCounts, toClient);
                    for (int i = 0; i < 2; ++i)
                        run.framesAdvanced[i] = peer[i].C()->currentFrame - framesFrom[i];
                    run.confirmedFrame = peer[0].C()->queue.lastConfirmedFrame;
                    run.inputDelay = peer[0].C()->inputDelay;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The batches still on their way arrive (nothing is sent any more).
        for (const uint64_t drainUntil = NowMs() + 500; run.started && NowMs() < drainUntil;) {
            relay.Pump(NowMs());
            for (Peer& p : peer)
                p.session->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (Peer& p : peer)
            p.controller.reset();
    }
    SetControllerHost(nullptr);
    return run;
}

double UndeliveredBatchPercent(const MatchRun& run)
{
    const uint64_t lost = run.batchesSent - std::min(run.batchesSent, run.batchesReceived);
    return run.batchesSent ? 100.0 * double(lost) / double(run.batchesSent) : 0.0;
}

// Bytes per second each way, resends and ENet's own traffic included, at input delay 3.
void BM_MatchBandwidth(benchmark::State& state)
{
    const int loss = int(state.range(0));
    for (auto _ : state) {
        const MatchRun run = RunMatch(loss, 3, kMeasureMs);
        if (!run.started) {
            state.SkipWithError("the match did not get going");
            return;
        }
        auto rate = [&](const LossyRelay::Counts& c, bool withHeaders) {
            return double(c.bytes + (withHeaders ? c.received * kUdpIpHeaderBytes : 0)) / run.seconds;
        };
        state.counters["clientToHostBps"] = rate(run.toHost, false);
        state.counters["hostToClientBps"] = rate(run.toClient, false);
        state.counters["clientToHostWithUdpIpBps"] = rate(run.toHost, true);
        state.counters["hostToClientWithUdpIpBps"] = rate(run.toClient, true);
        state.counters["datagramsPerSecond"] = double(run.toHost.received) / run.seconds;
        state.counters["undeliveredBatchPercent"] = UndeliveredBatchPercent(run);
        state.counters["confirmedFrames"] = double(run.confirmedFrame);
    }
}
BENCHMARK(BM_MatchBandwidth)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// The share of real time a match keeps over the relay with the default settings: frames
// simulated per frame time of the clock, the slower side's.
void BM_MatchRealTime(benchmark::State& state)
{
    const int loss = int(state.range(0));
    for (auto _ : state) {
        const MatchRun run = RunMatch(loss, -1, kRealTimeMeasureMs);
        if (!run.started) {
            state.SkipWithError("the match did not get going");
            return;
        }
        const double frameTimes = run.seconds * 1000.0 / kTickMs;
        state.counters["realTimeShare"] = std::min(run.framesAdvanced[0], run.framesAdvanced[1]) / frameTimes;
        state.counters["confirmedFrames"] = double(run.confirmedFrame);
        state.counters["inputDelay"] = double(run.inputDelay);
    }
}
BENCHMARK(BM_MatchRealTime)->Arg(0)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

// Input batches that ENet's throttle drops: the relay keeps its order and loses nothing.
void BM_InputBatchThrottle(benchmark::State& state)
{
    for (auto _ : state) {
        const MatchRun run = RunMatch(0, 3, 5 * kMeasureMs, true);
        if (!run.started) {
            state.SkipWithError("the match did not get going");
            return;
        }
        state.counters["undeliveredBatchPercent"] = UndeliveredBatchPercent(run);
        state.counters["confirmedFrames"] = double(run.confirmedFrame);
    }
}
BENCHMARK(BM_InputBatchThrottle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
