// Bytes per second each way during a network match, resends and ENet's own traffic included:
// two sessions over real ENet on 127.0.0.1 through the impairment relay, ticking at the game's
// 14 ms, at 0 % and at 10 % loss (50-150 ms delay both times). Also the share of input batches
// sent that never arrived. BM_InputBatchThrottle keeps the relay's order despite the jitter and
// loses nothing: what does not arrive there was dropped by ENet's packet throttle, which backs
// off on unreliable packets when round trips vary. (With reordering ENet also discards an
// unsequenced packet that arrives after one of the next window of 1,024.)
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

constexpr int kTickMs = 14;
constexpr int kMeasureMs = 6000;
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
	Peer()
	{
		settings->recordReplays = false;
		settings->lives = 99;
		settings->inputDelay = 3;
		session = std::make_unique<NetSession>(nettest::BundledCommon(), settings, NodeFromNativePath(nettest::kTcDir));
	}
	RollbackController* C() { return static_cast<RollbackController*>(controller.get()); }
};

void RunOverRelay(benchmark::State& state, int loss, bool inOrder, int measureMs)
{
	for (auto _ : state) {
		ControllerHost neutral;
		SetControllerHost(&neutral);
		Peer peer[2];
		peer[0].session->HostLan(0);
		LossyRelay::Impairment im;
		im.minDelayMs = 50;
		im.maxDelayMs = 150;
		im.lossPercent = loss;
		im.keepOrder = inOrder;
		LossyRelay relay(peer[0].session->transport.GetHost()->address.port, im, im, 5);
		relay.Open();
		peer[1].session->JoinLan("127.0.0.1", relay.Port());

		// Every batch either side sends, and every one either side receives, from the first.
		uint64_t batchesSent = 0, batchesReceived = 0;
		for (Peer& p : peer) {
			auto received = p.session->transport.onInputBatch;
			p.session->transport.onInputBatch = [received, &batchesReceived](uint8_t e, uint32_t st, uint8_t c,
			                                                                 const uint8_t* in, uint32_t sf) {
				++batchesReceived;
				received(e, st, c, in, sf);
			};
		}
		uint64_t measureFrom = 0, measureTo = 0;
		LossyRelay::Counts toHost{}, toClient{};
		uint64_t next = NowMs();
		const uint64_t giveUp = next + 30000 + uint64_t(measureMs);
		while (NowMs() < giveUp) {
			const uint64_t now = NowMs();
			relay.Pump(now);
			for (Peer& p : peer) {
				p.session->Poll();
				if (!p.controller && p.session->state == NetSessionState::InGame) {
					p.controller = p.session->TakeController();
					p.controller->Focus();
					auto send = p.controller->sendInputs;
					p.controller->sendInputs = [send, &batchesSent](uint8_t e, int32_t start, int n, const uint8_t* in,
					                                                int32_t f, int32_t ack, int32_t heard) {
						++batchesSent;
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
					                      ? (f % 40 == 10 ? 1u << Worm::Up : f % 40 == 20 ? 1u << Worm::FireKey : 0u)
					                      : gametest::ScriptedControls(f, c.localIndex);
					c.Process();
				}
				const bool playing = peer[0].C()->gameStarted && peer[1].C()->gameStarted;
				if (playing && measureFrom == 0) {
					measureFrom = now;
					toHost = relay.toTargetCounts;
					toClient = relay.fromTargetCounts;
				}
				if (measureFrom && now >= measureFrom + uint64_t(measureMs)) {
					measureTo = now;
					break;
				}
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		if (!measureTo) {
			state.SkipWithError("the match did not get going");
			SetControllerHost(nullptr);
			return;
		}
		// The batches still on their way arrive (nothing is sent any more).
		for (const uint64_t drainUntil = NowMs() + 500; NowMs() < drainUntil;) {
			relay.Pump(NowMs());
			for (Peer& p : peer)
				p.session->Poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		const double seconds = double(measureTo - measureFrom) / 1000.0;
		auto rate = [&](const LossyRelay::Counts& now, const LossyRelay::Counts& then, bool withHeaders) {
			const uint64_t datagrams = now.received - then.received;
			return double(now.bytes - then.bytes + (withHeaders ? datagrams * kUdpIpHeaderBytes : 0)) / seconds;
		};
		state.counters["clientToHostBps"] = rate(relay.toTargetCounts, toHost, false);
		state.counters["hostToClientBps"] = rate(relay.fromTargetCounts, toClient, false);
		state.counters["clientToHostWithUdpIpBps"] = rate(relay.toTargetCounts, toHost, true);
		state.counters["hostToClientWithUdpIpBps"] = rate(relay.fromTargetCounts, toClient, true);
		state.counters["datagramsPerSecond"] =
			double(relay.toTargetCounts.received - toHost.received) / seconds;
		state.counters["undeliveredBatchPercent"] =
			batchesSent ? 100.0 * double(batchesSent - std::min(batchesSent, batchesReceived)) / double(batchesSent) : 0.0;
		state.counters["confirmedFrames"] = double(peer[0].C()->lastConfirmedFrame);
		for (Peer& p : peer)
			p.controller.reset();
		SetControllerHost(nullptr);
	}
}

void BM_MatchBandwidth(benchmark::State& state)
{
	RunOverRelay(state, int(state.range(0)), false, kMeasureMs);
}
BENCHMARK(BM_MatchBandwidth)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

void BM_InputBatchThrottle(benchmark::State& state)
{
	RunOverRelay(state, 0, true, 5 * kMeasureMs);
}
BENCHMARK(BM_InputBatchThrottle)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
