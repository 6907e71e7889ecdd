#include "net/RollbackController.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/LocalController.h"
#include "control/ReplayFile.h"
#include "control/ReplayRecorder.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Viewport.h"
#include "game/WeaponSelection.h"
#include "game/Worm.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

constexpr int kDigControl = 7;
constexpr uint32_t kLeftBit = 1u << 2;
constexpr uint32_t kRightBit = 1u << 3;
constexpr uint8_t kInputMask = 0x7f;
constexpr int kScancodeUp = 82;
constexpr int kScancodeDown = 81;
constexpr int kScancodeReturn = 40;
constexpr int kScancodeKeypadEnter = 88;
constexpr int kGamepadKeyBase = 1024;
constexpr int kTextColour = 50;

// Sets the bits newly on in `input` and clears those newly off, relative to `last`.
void ApplyEdges(Worm* worm, uint8_t input, uint8_t last)
{
	if (!worm)
		return;
	uint32_t on = uint32_t(input & ~last);
	uint32_t off = uint32_t(last & ~input);
	worm->controlStates = (worm->controlStates | on) & ~off;
}

Worm* WormAt(Game& game, int index)
{
	if (index < 0 || static_cast<size_t>(index) >= game.worms.size())
		return nullptr;
	return game.worms[static_cast<size_t>(index)].get();
}

} // namespace

void RollbackPauseMenu::MoveSelection(int direction)
{
	if (direction < 0)
		selection = selection > 0 ? selection - 1 : 2;
	else if (direction > 0)
		selection = selection < 2 ? selection + 1 : 0;
}

void RollbackController::SetUpWorms(Game& game, std::shared_ptr<WormSettings> worm0,
                                    std::shared_ptr<WormSettings> worm1)
{
	std::shared_ptr<WormSettings> ws[2] = {std::move(worm0), std::move(worm1)};
	for (int i = 0; i < 2; ++i) {
		if (!ws[i])
			ws[i] = std::make_shared<WormSettings>();
		auto worm = std::make_shared<Worm>(ws[i], i);
		worm->health = ws[i]->health;
		worm->index = i;
		worm->hudX = i == 0 ? 0 : 218;
		game.AddWorm(worm);
	}
	game.AddViewport(std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0));
	game.AddViewport(std::make_shared<Viewport>(ViewRect{160, 0, 318, 158}, 1));
}

RollbackController::RollbackController(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings,
                                       int localIndex_, std::shared_ptr<SoundPlayer> soundPlayer)
	: game(std::move(common), std::move(settings), MatchSoundPlayer(std::move(soundPlayer)), true),
	  localIndex(localIndex_ == 1 ? 1 : 0), remoteIndex(localIndex_ == 1 ? 0 : 1)
{
	const Settings& s = *game.settings;
	if (localIndex == 0)
		SetUpWorms(game, s.worms[2], s.worms[1]);
	else
		SetUpWorms(game, s.worms[0], s.worms[2]);
	game.AddSpectatorViewport(CurrentControllerHost().MakeSpectatorViewport(ViewRect{0, 0, 640, 400}));
}

RollbackController::~RollbackController()
{
	replayWriter.reset();
	weaponSelection.reset();
	shadow.reset();
}

void RollbackController::SwapLevel(Level& level) { std::swap(game.level, level); }

// Inputs from the peer.

void RollbackController::StoreRemote(int32_t start, int count, const uint8_t* inputs)
{
	if (start < 0 || count <= 0 || count > kMaxBatchInputs || !inputs)
		return;
	for (int i = 0; i < count; ++i) {
		int64_t f = int64_t(start) + i;
		if (f <= lastConfirmedFrame)
			continue;
		if (f > int64_t(lastConfirmedFrame) + kMaxInputLead)
			break;
		size_t k = size_t(f) & (kRingSize - 1);
		remoteInputs[k] = inputs[i] & kInputMask;
		remoteReceived[k] = true;
	}
}

void RollbackController::ReceiveInputBatch(uint8_t batchEpoch, int32_t start, int count, const uint8_t* inputs,
                                           int32_t senderFrame)
{
	if (count <= 0 || count > kMaxBatchInputs || !inputs || start < 0) {
		++droppedBatches;
		return;
	}
	if (batchEpoch == epoch) {
		StoreRemote(start, count, inputs);
		peerFrame = std::max(peerFrame, senderFrame);
		// The peer plays this epoch: it has every input of the last one that it needed.
		tail.active = false;
		return;
	}
	if (batchEpoch == uint8_t(epoch + 1) && count <= kMaxEarlyBatchInputs && earlyBatchCount < kMaxEarlyBatches) {
		EarlyBatch& b = earlyBatches[earlyBatchCount++];
		b.startFrame = uint32_t(start);
		b.count = uint8_t(count);
		std::copy_n(inputs, count, b.inputs);
		b.senderFrame = senderFrame;
		return;
	}
	++droppedBatches;
}

void RollbackController::SetRemoteInput(int32_t frame, uint8_t input) { StoreRemote(frame, 1, &input); }

void RollbackController::ReceiveInputAck(uint8_t ackEpoch, int32_t senderFrame, int32_t ackFrame,
                                         int32_t heardFrame)
{
	if (ackEpoch == epoch) {
		// Never beyond what could have been sent.
		peerAck = std::max(peerAck, std::min(ackFrame, currentFrame + 7));
		if (senderFrame >= 0 && heardFrame >= 0 && heardFrame <= currentFrame && senderFrame >= peerViewFrame) {
			peerViewFrame = senderFrame;
			peerLead = int(std::clamp<int64_t>(int64_t(senderFrame) - heardFrame, -100000, 100000));
			havePeerView = true;
		}
		return;
	}
	if (tail.active && ackEpoch == tail.epoch) {
		tail.peerAck = std::max(tail.peerAck, ackFrame);
		if (tail.peerAck >= tail.start + tail.count - 1)
			tail.active = false;
	}
}

void RollbackController::KeepEpochTail()
{
	// The peer leaves the epoch after the same confirmed frame as this side: it needs the own
	// inputs up to that frame.
	const int last = lastConfirmedFrame;
	tail.active = false;
	if (last < 0 || peerAck >= last)
		return;
	const int start = std::max({peerAck + 1, last - (kMaxBatchInputs - 1), 0});
	tail.epoch = epoch;
	tail.start = start;
	tail.count = last - start + 1;
	for (int i = 0; i < tail.count; ++i)
		tail.inputs[i] = localInputs[size_t(start + i) & (kRingSize - 1)];
	tail.lastConfirmed = last;
	tail.peerAck = peerAck;
	tail.active = true;
}

void RollbackController::SendOwnInputs(int target)
{
	if (!sendInputs)
		return;
	if (tail.active) {
		const int32_t last = tail.start + tail.count - 1;
		sendInputs(tail.epoch, tail.start, tail.count, tail.inputs, last, tail.lastConfirmed, -1);
	}
	// Every own input after the peer's acknowledgement, and always the current frame (its
	// offset tells the peer where this side is). The run-ahead rules keep this near 20 frames;
	// beyond 64 the newest 64 go.
	int start = std::min(peerAck + 1, currentFrame);
	start = std::max({start, target - (kMaxBatchInputs - 1), 0});
	const int count = target - start + 1;
	uint8_t buffer[kMaxBatchInputs] = {};
	for (int i = 0; i < count; ++i)
		buffer[i] = localInputs[size_t(start + i) & (kRingSize - 1)];
	sendInputs(epoch, start, count, buffer, currentFrame, lastConfirmedFrame, peerFrame);
}

bool RollbackController::AwaitsPeer() const
{
	return active && !paused && !pausedByPeer && !ending &&
	       (state == ControllerStateWeaponSelection || state == ControllerStatePlaying);
}

uint64_t RollbackController::ConfirmedProgress() const
{
	return (uint64_t(epoch) << 32) | uint32_t(lastConfirmedFrame + 1);
}

bool RollbackController::ChecksumFrame(int f) const
{
	return f % kChecksumEvery == 0 || game.frameCount % kReplayChecksumInterval == 0;
}

void RollbackController::Deactivate()
{
	active = false;
	replayWriter.reset();
}

void RollbackController::ResetForNewEpoch()
{
	KeepEpochTail();
	peerAck = -1;
	havePeerView = false;
	peerViewFrame = -1;
	peerLead = 0;
	localInputs.fill(0);
	remoteInputs.fill(0);
	remoteReceived.fill(false);
	lastConfirmedFrame = -1;
	currentFrame = 0;
	lastQueuedFrame = 0;
	haveQueued = false;
	lastConfirmedRemote = 0;
	lastAppliedLocal = lastAppliedRemote = 0;
	peerFrame = -1;
	for (auto& r : repeatTicks)
		r.fill(0);
	for (RollbackSlot& slot : slots) {
		slot.frame = -1;
		slot.localInput = slot.remoteInput = 0;
		slot.confirmed = false;
		slot.hasChecksum = false;
		slot.checksum = 0;
		slot.selection.valid = false;
		slot.done = false;
	}
	newestSlotFrame = -1;
	epoch = uint8_t(epoch + 1);
	resimulatedThisTick = 0;
	epochStartValid = false;
	for (int i = 0; i < earlyBatchCount; ++i) {
		const EarlyBatch& b = earlyBatches[size_t(i)];
		if (b.startFrame <= uint32_t(INT32_MAX))
			StoreRemote(int32_t(b.startFrame), b.count, b.inputs);
		peerFrame = std::max(peerFrame, b.senderFrame);
	}
	earlyBatchCount = 0;
}

// Slots.

RollbackSlot* RollbackController::AvailableSlot(int f)
{
	if (f < 0 || newestSlotFrame < 0)
		return nullptr;
	if (f < std::max(newestSlotFrame - (kSlotCount - 1), 0) || f > newestSlotFrame)
		return nullptr;
	RollbackSlot& slot = slots[size_t(f) & (kSlotCount - 1)];
	return slot.frame == f ? &slot : nullptr;
}

RollbackSlot& RollbackController::TakeSlot(int f)
{
	RollbackSlot& slot = slots[size_t(f) & (kSlotCount - 1)];
	if (slot.frame != f) {
		slot.frame = f;
		slot.localInput = slot.remoteInput = 0;
		slot.confirmed = false;
		slot.hasChecksum = false;
		slot.checksum = 0;
		slot.selection.valid = false;
		slot.done = false;
	}
	newestSlotFrame = std::max(newestSlotFrame, f);
	return slot;
}

void RollbackController::SizeSlotBuffers()
{
	for (RollbackSlot& slot : slots)
		slot.snapshot.Prepare(game);
	epochStart.Prepare(game);
	slotBuffersSized = true;
}

// Applying inputs.

void RollbackController::ApplyInputs(uint8_t local, uint8_t remote)
{
	ApplyEdges(WormAt(game, localIndex), local, lastAppliedLocal);
	ApplyEdges(WormAt(game, remoteIndex), remote, lastAppliedRemote);
	lastAppliedLocal = local;
	lastAppliedRemote = remote;
}

bool RollbackController::ApplySelectionInputs(uint8_t local, uint8_t remote)
{
	const uint8_t previous[2] = {localIndex == 0 ? lastAppliedLocal : lastAppliedRemote,
	                             localIndex == 0 ? lastAppliedRemote : lastAppliedLocal};
	ApplyInputs(local, remote);
	const uint8_t now[2] = {localIndex == 0 ? local : remote, localIndex == 0 ? remote : local};
	for (int p = 0; p < 2; ++p) {
		Worm* worm = WormAt(game, p);
		for (int b = 0; b < 7; ++b) {
			uint8_t bit = uint8_t(1u << b);
			uint16_t& counter = repeatTicks[size_t(p)][size_t(b)];
			bool held = now[p] & bit;
			bool newlyPressed = held && !(previous[p] & bit);
			if (!held || newlyPressed) {
				counter = 0;
				continue;
			}
			counter = uint16_t(counter + 1);
			if (counter > 11 && (counter - 12) % 3 == 0 && worm)
				worm->controlStates |= bit;
		}
	}
	return weaponSelection ? weaponSelection->Process(nullptr) : false;
}

void RollbackController::SaveSelection(RollbackSelectionSnapshot& into) const
{
	into.valid = true;
	into.rand = game.rand;
	into.lastAppliedLocal = lastAppliedLocal;
	into.lastAppliedRemote = lastAppliedRemote;
	for (int p = 0; p < 2; ++p) {
		RollbackSelectionSnapshot::Player& pl = into.players[p];
		pl.repeatTicks = repeatTicks[size_t(p)];
		if (static_cast<size_t>(p) < game.worms.size()) {
			const Worm& w = *game.worms[size_t(p)];
			if (w.settings)
				pl.weapons = w.settings->weapons;
			pl.controlStates = w.controlStates;
			pl.currentWeapon = w.currentWeapon;
		}
		pl.ready = weaponSelection && size_t(p) < weaponSelection->ready.size() && weaponSelection->ready[size_t(p)];
		pl.selection =
			weaponSelection && size_t(p) < weaponSelection->menus.size() ? weaponSelection->menus[size_t(p)].selection : 0;
	}
}

void RollbackController::RestoreSelection(const RollbackSelectionSnapshot& from)
{
	if (!from.valid)
		return;
	game.rand = from.rand;
	lastAppliedLocal = from.lastAppliedLocal;
	lastAppliedRemote = from.lastAppliedRemote;
	for (int p = 0; p < 2; ++p) {
		const RollbackSelectionSnapshot::Player& pl = from.players[p];
		repeatTicks[size_t(p)] = pl.repeatTicks;
		if (static_cast<size_t>(p) < game.worms.size()) {
			Worm& w = *game.worms[size_t(p)];
			if (w.settings)
				w.settings->weapons = pl.weapons;
			w.controlStates = pl.controlStates;
			w.currentWeapon = pl.currentWeapon;
		}
		if (!weaponSelection)
			continue;
		WeaponSelection& sel = *weaponSelection;
		if (size_t(p) < sel.ready.size())
			sel.ready[size_t(p)] = pl.ready;
		if (size_t(p) >= sel.menus.size())
			continue;
		// The menu of the view that follows this worm shows the restored choices.
		for (size_t v = 0; v < sel.menus.size(); ++v) {
			Worm* w = sel.WormOfView(v);
			if (!w || w->index != p)
				continue;
			WeaponMenu& menu = sel.menus[v];
			menu.selection = pl.selection;
			for (int k = 0; k < WeaponSelection::kSlots; ++k) {
				int id = sel.WeaponIdOf(int(pl.weapons[size_t(k)]));
				const WeaponType* type = id >= 0 ? &game.common->weapons[size_t(id)] : nullptr;
				size_t item = size_t(WeaponMenu::kFirstWeapon + k);
				if (item < menu.items.size())
					menu.items[item].text = type ? type->name : std::string();
				w->weapons[k].type = type;
			}
		}
	}
}

void RollbackController::SetSilent(bool on)
{
	if (game.soundPlayer) {
		if (on) {
			savedMuted = game.soundPlayer->IsMuted();
			game.soundPlayer->SetMuted(true);
		} else {
			game.soundPlayer->SetMuted(savedMuted);
		}
	}
	if (auto* normal = dynamic_cast<NormalStatsRecorder*>(game.statsRecorder.get()))
		normal->disabled = on;
}

void RollbackController::TakeEpochStart(bool selection)
{
	if (selection) {
		SaveSelection(epochStartSelection);
	} else {
		if (!slotBuffersSized)
			SizeSlotBuffers();
		game.SaveSnapshot(epochStart);
	}
	epochStartValid = true;
}

// Frame stepping.

void RollbackController::SimulateFrame(int f, uint8_t local, uint8_t remote, bool confirmed, bool selection)
{
	bool done = false;
	if (selection) {
		done = ApplySelectionInputs(local, remote);
	} else {
		ApplyInputs(local, remote);
		game.ProcessFrame();
	}
	RollbackSlot& slot = TakeSlot(f);
	slot.localInput = localIndex == 0 ? local : remote;
	slot.remoteInput = localIndex == 0 ? remote : local;
	slot.confirmed = confirmed;
	if (selection) {
		SaveSelection(slot.selection);
		slot.done = done;
	} else {
		game.SaveSnapshot(slot.snapshot);
		slot.hasChecksum = ChecksumFrame(f);
		slot.checksum = slot.hasChecksum ? game.ComputeChecksum() : 0;
		if (confirmed && slot.hasChecksum && onChecksum)
			onChecksum(epoch, f, slot.checksum);
	}
}

void RollbackController::Resimulate(bool selection)
{
	if (lastConfirmedFrame >= 0) {
		RollbackSlot* base = AvailableSlot(lastConfirmedFrame);
		if (!base)
			return;
		if (selection)
			RestoreSelection(base->selection);
		else
			game.RestoreSnapshot(base->snapshot);
		lastAppliedLocal = localIndex == 0 ? base->localInput : base->remoteInput;
		lastAppliedRemote = localIndex == 0 ? base->remoteInput : base->localInput;
	} else {
		// Nothing confirmed yet in this epoch: back to its start.
		if (!epochStartValid)
			return;
		if (selection)
			RestoreSelection(epochStartSelection);
		else
			game.RestoreSnapshot(epochStart);
		lastAppliedLocal = lastAppliedRemote = 0;
	}
	SetSilent(true);
	for (int g = lastConfirmedFrame + 1; g < currentFrame; ++g) {
		size_t k = size_t(g) & (kRingSize - 1);
		uint8_t local = localInputs[k];
		uint8_t remote = lastConfirmedRemote;
		bool confirmed = false;
		if (remoteReceived[k] && g == lastConfirmedFrame + 1) {
			remote = remoteInputs[k];
			remoteReceived[k] = false;
			lastConfirmedRemote = remote;
			lastConfirmedFrame = g;
			confirmed = true;
		}
		SimulateFrame(g, local, remote, confirmed, selection);
	}
	SetSilent(false);
}

bool RollbackController::ConfirmReceived(bool selection)
{
	for (;;) {
		int f = lastConfirmedFrame + 1;
		size_t k = size_t(f) & (kRingSize - 1);
		if (f >= currentFrame || !remoteReceived[k])
			return false;
		uint8_t b = remoteInputs[k];
		RollbackSlot* slot = AvailableSlot(f);
		if (slot && !slot->confirmed) {
			uint8_t predicted = remoteIndex == 0 ? slot->localInput : slot->remoteInput;
			if (b == predicted) {
				slot->confirmed = true;
				if (!selection && slot->hasChecksum && onChecksum)
					onChecksum(epoch, f, slot->checksum);
			} else {
				rollbacks += 1;
				resimulatedThisTick += currentFrame - lastConfirmedFrame - 1;
				Resimulate(selection);
				return true;
			}
		}
		lastConfirmedRemote = b;
		remoteReceived[k] = false;
		lastConfirmedFrame = f;
	}
}

bool RollbackController::CheckSelectionDone()
{
	RollbackSlot* slot = AvailableSlot(lastConfirmedFrame);
	if (!slot || !slot->selection.valid || !slot->done)
		return false;
	// Start from exactly the agreed frame, whatever was predicted after it.
	RestoreSelection(slot->selection);
	BeginGame();
	return true;
}

void RollbackController::Step(bool selection)
{
	// 1. Queue the own input.
	// The session clamps the delay; a value from elsewhere must not open gaps in the sent window.
	int target = currentFrame + std::clamp(inputDelay, 0, 7);
	if (!haveQueued || lastQueuedFrame != target) {
		localInputs[size_t(target) & (kRingSize - 1)] = uint8_t(localControls & kInputMask);
		lastQueuedFrame = target;
		haveQueued = true;
	}
	// 2. Send what the peer has not confirmed.
	SendOwnInputs(target);
	// 3, 4. Confirm, re-simulating after a misprediction.
	ConfirmReceived(selection);
	if (selection && CheckSelectionDone())
		return;
	// 5. Stalls.
	if (currentFrame - lastConfirmedFrame > 7)
		return;
	// The own lead over the peer. Before the peer is heard from in this epoch it counts as at
	// frame 0. Once both sides' views are known, the lead is half their difference: each view
	// (own frame minus the latest frame heard of the other) holds the one-way latency too, which
	// cancels out, so a slow link does not hold back a side that is not ahead.
	const int ownView = currentFrame - std::max(peerFrame, 0);
	const bool ahead = peerFrame >= 0 && havePeerView ? ownView - peerLead >= 2 * maxAdvance : ownView >= maxAdvance;
	if (ahead) {
		++stalls;
		return;
	}
	// 6. Advance one frame.
	int f = currentFrame;
	size_t k = size_t(f) & (kRingSize - 1);
	uint8_t local = localInputs[k];
	uint8_t remote = lastConfirmedRemote;
	bool confirmed = false;
	if (remoteReceived[k] && f == lastConfirmedFrame + 1) {
		remote = remoteInputs[k];
		remoteReceived[k] = false;
		lastConfirmedRemote = remote;
		confirmed = true;
	}
	if (f == 0 && !epochStartValid)
		TakeEpochStart(selection);
	if (confirmed)
		lastConfirmedFrame = f;
	SimulateFrame(f, local, remote, confirmed, selection);
	currentFrame += 1;
	if (selection)
		CheckSelectionDone();
}

void RollbackController::StepWeaponSelection() { Step(true); }

void RollbackController::StepGame()
{
	Step(false);
	// 7. Game over.
	if (game.IsGameOver()) {
		state = ControllerStateGameOver;
		if (!ending) {
			ending = true;
			fade = 180;
			paused = false;
			pausedByPeer = false;
		}
	}
	// 8. The replay shadow.
	AdvanceShadow();
}

// Phases.

void RollbackController::Focus()
{
	if (state == ControllerStateGameOver) {
		ending = true;
		fade = 0;
		return;
	}
	if (state == ControllerStateWeaponSelection && weaponSelection)
		weaponSelection->Focus();
	if (state == ControllerStateNone) {
		if (!levelReady)
			game.level.LoadFromSettings(*game.common, *game.settings, game.rand);
		for (const std::shared_ptr<Worm>& w : game.worms) {
			if (w && w->settings)
				w->settings->controller = 0;
		}
		state = ControllerStateWeaponSelection;
		weaponSelection = std::make_unique<WeaponSelection>(game);
	}
	CurrentControllerHost().PreparePalettes(game);
	ending = false;
	fade = 0;
	if (!slotBuffersSized)
		SizeSlotBuffers();
}

void RollbackController::BeginGame()
{
	if (weaponSelection) {
		weaponSelection->Finish(); // slots from the choices, controls cleared
		weaponSelection.reset();
	}
	for (const std::shared_ptr<Worm>& w : game.worms) {
		if (w)
			w->lives = game.settings->lives;
	}
	game.StartGame();
	game.ResetWorms();
	state = ControllerStatePlaying;
	gameStarted = true;
	ResetForNewEpoch();
	// The particle buffer has its match size now.
	SizeSlotBuffers();
	TakeFirstSnapshot();
}

void RollbackController::TakeFirstSnapshot()
{
	RollbackSlot& slot = TakeSlot(0);
	slot.localInput = slot.remoteInput = 0;
	slot.confirmed = true;
	game.SaveSnapshot(slot.snapshot);
	slot.hasChecksum = true;
	slot.checksum = game.ComputeChecksum();
	CreateReplayShadow();
}

void RollbackController::CreateReplayShadow()
{
	shadow = std::make_unique<Game>(game.common, game.settings, std::make_shared<NullSoundPlayer>(), false, kGameSeed);
	SetUpWorms(*shadow, game.worms.size() > 0 ? game.worms[0]->settings : nullptr,
	           game.worms.size() > 1 ? game.worms[1]->settings : nullptr);
	shadow->level = game.level;
	for (const std::shared_ptr<Worm>& w : shadow->worms)
		w->InitWeapons(*shadow);
	shadow->StartGame();
	shadow->ResetWorms();
	if (RollbackSlot* first = AvailableSlot(0))
		shadow->RestoreSnapshot(first->snapshot);
	shadowFrame = -1;
	shadowLastLocal = shadowLastRemote = 0;
	shadowMismatchLogged = false;
	game.statsRecorder = std::make_shared<StatsRecorder>();
	StartReplayRecording();
}

void RollbackController::StartReplayRecording()
{
	if (!shadow || !game.settings->recordReplays)
		return;
	try {
		std::string name = ReplayFileName(*shadow, std::time(nullptr));
		const std::string ext = ".trp";
		if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
			name.resize(name.size() - ext.size());
		char suffix[16];
		std::snprintf(suffix, sizeof suffix, " mp%d", localIndex);
		name += suffix;
		name += ext;
		replayWriter = CurrentControllerHost().StartReplayRecording(name, *shadow);
	} catch (const std::runtime_error& e) {
		std::fprintf(stderr, "[replay] failed to start recording: %s\n", e.what());
		replayWriter.reset();
	}
}

void RollbackController::AdvanceShadow()
{
	while (shadow && shadowFrame < lastConfirmedFrame) {
		int i = shadowFrame + 1;
		RollbackSlot* slot = AvailableSlot(i);
		if (!slot) {
			// Fallen behind the ring: no shadow from here on.
			replayWriter.reset();
			shadow.reset();
			return;
		}
		uint8_t local = localIndex == 0 ? slot->localInput : slot->remoteInput;
		uint8_t remote = localIndex == 0 ? slot->remoteInput : slot->localInput;
		ApplyEdges(WormAt(*shadow, localIndex), local, shadowLastLocal);
		ApplyEdges(WormAt(*shadow, remoteIndex), remote, shadowLastRemote);
		shadowLastLocal = local;
		shadowLastRemote = remote;
		if (replayWriter) {
			try {
				replayWriter->WriteFrame();
			} catch (const std::runtime_error& e) {
				std::fprintf(stderr, "[replay] aborting recording at frame %d: %s\n", i, e.what());
				replayWriter.reset();
			}
		}
		shadow->ProcessFrame();
		shadowFrame = i;
		if (!slot->hasChecksum)
			continue;
		uint32_t sum = shadow->ComputeChecksum();
		if (sum != slot->checksum && !shadowMismatchLogged) {
			std::fprintf(stderr,
			             "[replay shadow] mismatch at frame %d: shadow=%08x live=%08x curLocal=%02x curRemote=%02x "
			             "slot.localInput=%02x slot.remoteInput=%02x shadowRand=%08x\n",
			             i, sum, slot->checksum, local, remote, slot->localInput, slot->remoteInput,
			             shadow->rand.last);
			shadowMismatchLogged = true;
		}
	}
}

// Ending.

void RollbackController::OnPeerEndMatch()
{
	if (state != ControllerStateWeaponSelection && state != ControllerStatePlaying)
		return;
	fade = state == ControllerStateWeaponSelection ? 0 : 33;
	state = ControllerStateGameOver;
	ending = true;
	paused = false;
	replayWriter.reset();
}

void RollbackController::Stop()
{
	ending = true;
	fade = 0;
	paused = false;
	pausedByPeer = false;
	active = false;
	replayWriter.reset();
}

void RollbackController::EndByMenu(bool disconnect)
{
	if (disconnect) {
		if (onResume)
			onResume();
		if (onDisconnect)
			onDisconnect();
		fade = 0;
		active = false;
		ending = true;
		paused = pausedByPeer = false;
		replayWriter.reset();
		return;
	}
	paused = false;
	if (onResume)
		onResume();
	if (onEndMatch)
		onEndMatch();
	if (state == ControllerStateWeaponSelection || state == ControllerStatePlaying) {
		fade = state == ControllerStateWeaponSelection ? 0 : 33;
		state = ControllerStateGameOver;
		ending = true;
		paused = pausedByPeer = false;
		replayWriter.reset();
	}
}

void RollbackController::PlayMenuSound(int namedSound)
{
	SoundPlayer* player = CurrentControllerHost().ProgramSoundPlayer().get();
	if (!player)
		player = &CurrentSoundPlayer();
	if (player->IsMuted() || !game.common)
		return;
	int index = game.common->namedSounds[namedSound];
	if (index >= 0)
		player->Play(index, nullptr, false);
}

void RollbackController::ProcessPauseMenu()
{
	ControllerHost& host = CurrentControllerHost();
	auto take = [&](int scancode) {
		bool pressed = host.KeyPressed(scancode);
		if (pressed)
			host.ClearKeyPressed(scancode);
		return pressed;
	};
	bool up = take(kScancodeUp) || std::exchange(pressUp, false);
	bool down = take(kScancodeDown) || std::exchange(pressDown, false);
	if (up) {
		PlayMenuSound(NamedSound::MenuMoveDown);
		pauseMenu.MoveSelection(-1);
	}
	if (down) {
		PlayMenuSound(NamedSound::MenuMoveUp);
		pauseMenu.MoveSelection(+1);
	}
	bool confirm = take(kScancodeReturn);
	confirm = take(kScancodeKeypadEnter) || confirm;
	confirm = std::exchange(pressConfirm, false) || confirm;
	if (!confirm)
		return;
	switch (pauseMenu.SelectedId()) {
	case RollbackPauseMenu::kResume:
		paused = false;
		if (onResume)
			onResume();
		break;
	case RollbackPauseMenu::kEndMatch:
		EndByMenu(false);
		break;
	default:
		EndByMenu(true);
		break;
	}
}

bool RollbackController::Process()
{
	if (!paused && !pausedByPeer) {
		resimulatedThisTick = 0;
		if (state == ControllerStateWeaponSelection)
			StepWeaponSelection();
		else if (state == ControllerStatePlaying || (state == ControllerStateGameOver && gameStarted))
			StepGame();
		if (ending) {
			fade -= 1;
			if (fade <= 0) {
				fade = 0;
				if (state == ControllerStateGameOver) {
					replayWriter.reset();
					if (Game* g = StatsGame(); g && g->statsRecorder)
						g->statsRecorder->Finish(*g);
				}
				return false;
			}
		} else if (fade < 33) {
			fade += 1;
		}
		return true;
	}
	if (fade < 33)
		fade += 1;
	if (!paused)
		return true;
	ProcessPauseMenu();
	return true;
}

// Keys.

void RollbackController::OnKey(int key, bool pressed)
{
	Worm* own = WormAt(game, localIndex);
	if (own && own->settings && own->settings->inputDevice == 0) {
		const auto& keys = own->settings->controlsEx;
		for (int c = 0; c < 8; ++c) {
			if (keys[size_t(c)] != uint32_t(key))
				continue;
			uint32_t bit = 1u << c;
			if (pressed)
				own->heldControls |= bit;
			else
				own->heldControls &= ~bit;
			if (c < kDigControl) {
				if (pressed)
					localControls |= bit;
				else
					localControls &= ~bit;
			}
			if (own->heldControls & (1u << kDigControl)) {
				localControls |= kLeftBit | kRightBit;
			} else {
				if (!(own->heldControls & kLeftBit))
					localControls &= ~kLeftBit;
				if (!(own->heldControls & kRightBit))
					localControls &= ~kRightBit;
			}
			if (paused && pressed) {
				pressUp = pressUp || c == Worm::Up;
				pressDown = pressDown || c == Worm::Down;
				pressConfirm = pressConfirm || c == Worm::FireKey;
			}
			break;
		}
	}
	// Gamepad controls: up, down and the first button steer the pause menu.
	if (paused && pressed && key >= kGamepadKeyBase && key < kGamepadKeyBase + 8 * 4) {
		int c = (key - kGamepadKeyBase) % 8;
		pressUp = pressUp || c == Worm::Up;
		pressDown = pressDown || c == Worm::Down;
		pressConfirm = pressConfirm || c == Worm::FireKey;
	}
	if (key != kEscapeKey || !pressed)
		return;
	if (paused) {
		paused = false;
		if (onResume)
			onResume();
	} else if (pausedByPeer) {
		if (!ending) {
			if (onDisconnect)
				onDisconnect();
			Stop();
		}
	} else if (!ending) {
		paused = true;
		pauseMenu.selection = 0;
		pressUp = pressDown = pressConfirm = false;
		if (onPause)
			onPause();
	}
}

void RollbackController::Unfocus()
{
	if (state == ControllerStateWeaponSelection && weaponSelection)
		weaponSelection->Unfocus();
	paused = false;
	pausedByPeer = false;
}

// Drawing.

void RollbackController::Draw(ScreenSurface& surface, bool spectator)
{
	DrawMatchFrame(game, weaponSelection.get(), state, surface, spectator, fade);
	if (!game.common)
		return;
	const Common& common = *game.common;
	Font font(common);
	Bitmap& bitmap = surface.bitmap;
	if (state == ControllerStatePlaying) {
		char text[32];
		std::snprintf(text, sizeof text, "RB:%u", unsigned(resimulatedThisTick));
		font.DrawText(bitmap, text, 2, surface.Height() - 9, kTextColour);
	}
	if (!paused && !pausedByPeer && !waitingForPeer)
		return;
	// The plain source palette, as the menus have it.
	surface.palette = surface.SourcePalette();
	surface.UpdatePalette();
	int cx = surface.Width() / 2;
	int cy = surface.Height() / 2;
	if (paused) {
		font.DrawTextCentered(bitmap, "GAME PAUSED", cx, cy - 20, kTextColour);
		int y = cy - 4;
		for (int i = 0; i < 3; ++i) {
			const std::string_view text = RollbackPauseMenu::kItems[i].text;
			bool selected = i == pauseMenu.selection;
			int w = font.TextWidth(text);
			int x = cx - w / 2;
			if (selected)
				bitmap.DrawBox(x, y, 0, 7, w);
			else
				font.DrawText(bitmap, text, x + 3, y + 2, 0);
			font.DrawText(bitmap, text, x + 2, y + 1, selected ? 168 : RollbackPauseMenu::kColor);
			y += 8;
		}
	} else if (pausedByPeer) {
		font.DrawTextCentered(bitmap, "PAUSED BY PEER", cx, cy - 20, kTextColour);
		font.DrawTextCentered(bitmap, "PRESS ESC TO DISCONNECT", cx, cy - 4, RollbackPauseMenu::kDisabledColor);
	} else {
		font.DrawTextCentered(bitmap, "WAITING FOR THE OTHER PLAYER", cx, cy - 20, kTextColour);
	}
}

std::unique_ptr<NetMatchController> MakeRollbackController(std::shared_ptr<Common> common,
                                                           std::shared_ptr<Settings> settings, int localIndex)
{
	return std::make_unique<RollbackController>(std::move(common), std::move(settings), localIndex);
}
