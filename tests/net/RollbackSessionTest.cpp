// Two sessions over loopback with the program's own rollback controllers: the whole road from
// the handshake through the weapon selection into the match, with both sides agreeing on every
// checksum, then the end of the match and a rematch.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <thread>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/Worm.h"
#include "net/NetSession.h"
#include "net/RollbackController.h"
#include "tc/Common.h"
#include "tests/game/GameTestCommon.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::BundledCommon;
using nettest::kTcDir;

struct Side {
	std::shared_ptr<Settings> settings = std::make_shared<Settings>();
	std::unique_ptr<NetSession> session;
	std::unique_ptr<NetMatchController> controller;

	Side()
	{
		settings->tc = "quarndell";
		settings->recordReplays = false;
		settings->inputDelay = 2;
		settings->lives = 99;
		settings->worms[2]->name = "Netty";
		session = std::make_unique<NetSession>(BundledCommon(), settings, NodeFromNativePath(kTcDir));
	}
	RollbackController& C() { return static_cast<RollbackController&>(*controller); }
};

uint16_t PortOf(const NetTransport& t) { return t.GetHost() ? t.GetHost()->address.port : 0; }

struct SessionPair : ::testing::Test {
	ControllerHost neutral;
	Side side[2];

	void SetUp() override { SetControllerHost(&neutral); }
	void TearDown() override { SetControllerHost(nullptr); }

	bool Pump(const std::function<bool()>& done, int ms = 10000)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
		while (std::chrono::steady_clock::now() < deadline) {
			for (Side& s : side)
				s.session->Poll();
			if (done())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

	bool StartMatch()
	{
		if (!Pump([&] {
			    return side[0].session->state == NetSessionState::InGame &&
			           side[1].session->state == NetSessionState::InGame;
		    }))
			return false;
		for (Side& s : side) {
			s.controller = s.session->TakeController();
			if (!dynamic_cast<RollbackController*>(s.controller.get()))
				return false;
			s.controller->Focus();
		}
		return true;
	}

	// Plays ticks on both sides (Up to "Done" and Fire in the selection, scripted controls in
	// the match) until both have confirmed `frame` of the match.
	bool PlayUntilConfirmed(int frame, int ms = 60000)
	{
		return Pump(
			[&] {
				bool done = true;
				for (int i = 0; i < 2; ++i) {
					RollbackController& c = side[i].C();
					int f = c.currentFrame + c.inputDelay;
					uint32_t bits = 0;
					if (c.epoch == 0)
						bits = (f % 40 >= 10 && f % 40 < 12) ? 1u << Worm::Up
						       : (f % 40 >= 20 && f % 40 < 22) ? 1u << Worm::FireKey
						                                       : 0u;
					else
						bits = gametest::ScriptedControls(f, c.localIndex);
					c.localControls = bits;
					c.Process();
					done = done && c.epoch == 1 && c.lastConfirmedFrame >= frame;
				}
				return done;
			},
			ms);
	}
};

TEST_F(SessionPair, MatchOverLoopbackStaysInStepAndRematches)
{
	ASSERT_TRUE(side[0].session->HostLan(0));
	ASSERT_TRUE(side[1].session->JoinLan("127.0.0.1", PortOf(side[0].session->transport)));
	ASSERT_TRUE(StartMatch());
	EXPECT_EQ(side[0].C().localIndex, 0);
	EXPECT_EQ(side[1].C().localIndex, 1);
	EXPECT_EQ(side[0].C().inputDelay, 2);
	// The client plays on the host's level.
	EXPECT_EQ(side[0].C().game.level.data, side[1].C().game.level.data);

	ASSERT_TRUE(PlayUntilConfirmed(400));
	for (Side& s : side)
		EXPECT_FALSE(s.session->desyncDetected) << "desync at frame " << s.session->desyncFrame;
	// Both live games agree on the last frame both have confirmed.
	int common = std::min(side[0].C().lastConfirmedFrame, side[1].C().lastConfirmedFrame);
	RollbackSlot* a = side[0].C().AvailableSlot(common);
	RollbackSlot* b = side[1].C().AvailableSlot(common);
	ASSERT_TRUE(a && b);
	EXPECT_EQ(a->checksum, b->checksum);
	// The client's worm carries the client's name on both sides.
	EXPECT_EQ(side[0].C().game.worms[1]->settings->name, "Netty");
	EXPECT_EQ(side[1].C().game.worms[1]->settings->name, "Netty");

	// End of match, then both ready: a new controller each, back at epoch 0.
	for (Side& s : side)
		s.session->FinishMatch();
	side[1].session->ToggleReady();
	ASSERT_TRUE(Pump([&] { return side[0].session->remoteReady != 0; }));
	side[0].session->ToggleReady();
	ASSERT_TRUE(StartMatch());
	for (Side& s : side)
		EXPECT_EQ(s.C().epoch, 0);
	ASSERT_TRUE(PlayUntilConfirmed(50));
	for (Side& s : side)
		EXPECT_FALSE(s.session->desyncDetected);
}

} // namespace
