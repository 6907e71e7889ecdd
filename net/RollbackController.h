#pragma once
// The controller of a network match. Both peers run the same deterministic Game; each sends its
// own worm's control bits a few frames ahead (input delay) and simulates at once with a
// prediction of the peer's input. When the peer's real input differs from the prediction, the
// Game goes back to the snapshot of the last confirmed frame and simulates again up to the
// present. Confirmed frames of the match on a fixed cadence yield a checksum for the session to
// compare; the others are never hashed.
//
// Frames run in two epochs with their own numbering: 0 the weapon selection, 1 the match. A
// replay shadow Game follows the confirmed frames only; it is recorded to the replay file and
// gives the statistics.
//
// The peer's batches are outside input: frames, counts and epochs are bounded before use.
// Everything runs on the main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/Rand.h"
#include "game/Snapshot.h"
#include "net/NetSessionController.h"

class ReplayRecorder;
class SoundPlayer;
class WeaponSelection;
struct WormSettings;

// The weapon-selection state after one frame.
struct RollbackSelectionSnapshot {
	struct Player {
		std::array<uint32_t, 5> weapons{};
		bool ready = false;
		int selection = 0;
		uint32_t controlStates = 0;
		int32_t currentWeapon = 0;
		std::array<uint16_t, 8> repeatTicks{};
	};
	bool valid = false;
	Player players[2];
	Rand rand;
	uint8_t lastAppliedLocal = 0;
	uint8_t lastAppliedRemote = 0;
};

struct RollbackSlot {
	int frame = -1; // -1 free
	GameSnapshot snapshot;
	RollbackSelectionSnapshot selection;
	bool done = false;       // every player ready after this frame
	uint8_t localInput = 0;  // worm 0's input of this frame
	uint8_t remoteInput = 0; // worm 1's input of this frame
	bool confirmed = false;
	bool hasChecksum = false; // a frame of the checksum cadence
	uint32_t checksum = 0;
};

// The three entries of the pause menu.
struct RollbackPauseMenu {
	struct Item {
		const char* text;
		int id;
	};
	static constexpr int kResume = 0;
	static constexpr int kDisconnect = 1;
	static constexpr int kEndMatch = 2;
	static constexpr int kColor = 7;
	static constexpr int kDisabledColor = 6;
	static constexpr Item kItems[3] = {{"RESUME", kResume}, {"END MATCH", kEndMatch}, {"DISCONNECT", kDisconnect}};
	int selection = 0;

	void MoveSelection(int direction);
	int SelectedId() const { return selection >= 0 && selection < 3 ? kItems[selection].id : -1; }
};

class RollbackController : public NetMatchController {
public:
	static constexpr int kRingSize = 256;
	static constexpr int kSlotCount = 8;
	static constexpr int kMaxBatchInputs = 64;
	static constexpr int kMaxEarlyBatches = 8;
	static constexpr int kMaxEarlyBatchInputs = 8;
	// Remote inputs further than this beyond the last confirmed frame are not stored, so a
	// far-off frame can never overwrite a nearer one in the input ring.
	static constexpr int kMaxInputLead = 128;
	static constexpr int kEscapeKey = 1;

	struct EarlyBatch {
		uint32_t startFrame = 0;
		uint8_t count = 0;
		uint8_t inputs[kMaxEarlyBatchInputs] = {};
		int32_t senderFrame = 0;
	};

	// `soundPlayer` null: the program's player (the current global one without a front end).
	RollbackController(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings, int localIndex,
	                   std::shared_ptr<SoundPlayer> soundPlayer = nullptr);
	~RollbackController() override;
	RollbackController(const RollbackController&) = delete;
	RollbackController& operator=(const RollbackController&) = delete;

	// Controller.
	void OnKey(int key, bool pressed) override;
	void Unfocus() override;
	void Focus() override;
	bool Process() override;
	void Draw(ScreenSurface& surface, bool spectator) override;
	bool IsRunning() override { return (state == 1 || state == 2) && active; }
	// The match cannot be returned to: its replay file is finished now.
	void Deactivate() override;
	bool InWeaponSelection() override { return state == 1; }
	Level* CurrentLevel() override { return &game.level; }
	Game* CurrentGame() override { return &game; }
	Game* StatsGame() override { return shadow ? shadow.get() : &game; }
	void SwapLevel(Level& level) override;

	// NetMatchController.
	void ReceiveInputBatch(uint8_t epoch, int32_t start, int count, const uint8_t* inputs,
	                       int32_t senderFrame) override;
	void SetRemoteInput(int32_t frame, uint8_t input) override;
	void ReceiveInputAck(uint8_t epoch, int32_t senderFrame, int32_t ackFrame, int32_t heardFrame) override;
	bool AwaitsPeer() const override;
	uint64_t ConfirmedProgress() const override;
	void OnPeerEndMatch() override;
	void Stop() override;

	void SetSendInputs(decltype(sendInputs) fn) { sendInputs = std::move(fn); }

	// One tick of the match and of the selection phase; Process calls one of them.
	void StepGame();
	void StepWeaponSelection();
	void ResetForNewEpoch();
	void BeginGame();
	// Sizes every slot's snapshot buffers to the Game (done at the first focus and at the start
	// of the match, so that ticks allocate nothing).
	void SizeSlotBuffers();

	// The slot holding frame f, or null when it is not (or no longer) in the ring.
	RollbackSlot* AvailableSlot(int f);
	const RollbackSlot& SlotAt(int i) const { return slots[static_cast<size_t>(i & 7)]; }

	// Worm 0 belongs to the host, worm 1 to the client.
	static void SetUpWorms(Game& game, std::shared_ptr<WormSettings> worm0, std::shared_ptr<WormSettings> worm1);

	Game game;
	int localIndex = 0;
	int remoteIndex = 1;
	int state = ControllerStateNone;
	bool gameStarted = false;
	int fade = 0;
	bool ending = false;
	int currentFrame = 0;
	int lastQueuedFrame = 0;
	bool haveQueued = false;
	std::array<uint8_t, kRingSize> localInputs{};
	std::array<uint8_t, kRingSize> remoteInputs{};
	std::array<bool, kRingSize> remoteReceived{};
	uint32_t localControls = 0;
	uint8_t lastAppliedLocal = 0;
	uint8_t lastAppliedRemote = 0;
	std::array<std::array<uint16_t, 8>, 2> repeatTicks{};
	bool skipSelection = false;
	bool paused = false;
	bool active = true;
	RollbackPauseMenu pauseMenu;
	std::unique_ptr<Game> shadow;
	std::unique_ptr<ReplayRecorder> replayWriter;
	int shadowFrame = -1;
	uint8_t shadowLastLocal = 0;
	uint8_t shadowLastRemote = 0;
	bool shadowMismatchLogged = false;
	std::unique_ptr<WeaponSelection> weaponSelection;
	std::array<RollbackSlot, kSlotCount> slots;
	int newestSlotFrame = -1;
	bool slotBuffersSized = false;
	int lastConfirmedFrame = -1;
	uint8_t lastConfirmedRemote = 0;
	uint64_t rollbacks = 0;
	int resimulatedThisTick = 0;
	int peerFrame = -1;
	// The last own frame whose input the peer has confirmed: every later one is sent again, each
	// tick, until it is.
	int peerAck = -1;
	// The peer's own lead as it sees it (its frame minus the latest frame of ours it had heard
	// of), from its newest batch; with ours it gives who is ahead whatever the latency.
	bool havePeerView = false;
	int peerViewFrame = -1;
	int peerLead = 0;
	uint64_t stalls = 0;
	int maxAdvance = 5;
	uint64_t droppedBatches = 0;
	std::array<EarlyBatch, kMaxEarlyBatches> earlyBatches{};
	uint8_t earlyBatchCount = 0;

	// The own inputs of the previous epoch that the peer had not confirmed at the switch: sent
	// with every tick until the peer confirms them or is heard from in the new epoch.
	struct EpochTail {
		bool active = false;
		uint8_t epoch = 0;
		int32_t start = 0;
		int count = 0;
		uint8_t inputs[kMaxBatchInputs] = {};
		int32_t lastConfirmed = -1; // the own last confirmed frame of that epoch, the ack sent
		int32_t peerAck = -1;
	};
	EpochTail tail;

	// The checksum cadence: the frames whose checksum is computed and compared, the same on both
	// sides. Every kChecksumEvery-th frame of the match, and every frame that a replay file
	// stores a checksum for.
	static constexpr int kChecksumEvery = 16;
	bool ChecksumFrame(int f) const;

	// The state before frame 0 of the current epoch: where a misprediction of the epoch's first
	// unconfirmed frames goes back to when no frame is confirmed yet.
	GameSnapshot epochStart;
	RollbackSelectionSnapshot epochStartSelection;
	bool epochStartValid = false;

private:
	void Step(bool selection);
	bool ConfirmReceived(bool selection);
	void Resimulate(bool selection);
	// Simulates frame f with the given inputs and stores it in its slot.
	void SimulateFrame(int f, uint8_t local, uint8_t remote, bool confirmed, bool selection);
	void ApplyInputs(uint8_t local, uint8_t remote);
	bool ApplySelectionInputs(uint8_t local, uint8_t remote);
	void SaveSelection(RollbackSelectionSnapshot& into) const;
	void RestoreSelection(const RollbackSelectionSnapshot& from);
	void TakeEpochStart(bool selection);
	RollbackSlot& TakeSlot(int f);
	void StoreRemote(int32_t start, int count, const uint8_t* inputs);
	void SendOwnInputs(int target);
	void KeepEpochTail();
	void SetSilent(bool on);
	bool CheckSelectionDone();
	void TakeFirstSnapshot();
	void CreateReplayShadow();
	void StartReplayRecording();
	void AdvanceShadow();
	void ProcessPauseMenu();
	void PlayMenuSound(int namedSound);
	void EndByMenu(bool disconnect);

	bool savedMuted = false;
	bool pressUp = false, pressDown = false, pressConfirm = false;
};

// The program's maker of network match controllers.
std::unique_ptr<NetMatchController> MakeRollbackController(std::shared_ptr<Common> common,
                                                           std::shared_ptr<Settings> settings, int localIndex);
