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
// The controller steps the frames and runs the phases; its parts keep the rest: the input queue
// (both sides' inputs by frame), the protocol (resends, acknowledgements, the next epoch's early
// batches), the time sync (waiting when ahead), the snapshot ring, the replay shadow and the
// pause menu.
//
// The peer's batches are outside input: frames, counts and epochs are bounded before use.
// Everything runs on the main thread.
#include <array>
#include <cstdint>
#include <memory>

#include "game/Game.h"
#include "net/NetSessionController.h"
#include "net/RollbackInputQueue.h"
#include "net/RollbackPauseMenu.h"
#include "net/RollbackProtocol.h"
#include "net/RollbackReplayShadow.h"
#include "net/RollbackSlotRing.h"
#include "net/RollbackTimeSync.h"

class SoundPlayer;
class WeaponSelection;
struct WormSettings;

class RollbackController : public NetMatchController {
public:
    static constexpr int kEscapeKey = 1;
    // A side never runs further than this beyond its last confirmed frame: the ring must hold
    // the snapshot to go back to.
    static constexpr int kMaxUnconfirmed = RollbackSlotRing::kSlotCount - 1;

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
    Game* StatsGame() override { return shadow.game ? shadow.game.get() : &game; }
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
    void SizeSlotBuffers() { ring.SizeBuffers(game); }

    Game game;
    int localIndex = 0;
    int remoteIndex = 1;
    int state = ControllerStateNone;
    bool gameStarted = false;
    int fade = 0;
    bool ending = false;
    int currentFrame = 0;  // the next frame to simulate in the current epoch
    RollbackInputQueue queue;
    uint32_t localControls = 0;
    uint8_t lastAppliedLocal = 0;
    uint8_t lastAppliedRemote = 0;
    std::array<std::array<uint16_t, 8>, 2> repeatTicks{};
    bool skipSelection = false;
    bool paused = false;
    bool active = true;
    RollbackPauseMenu pauseMenu;
    RollbackReplayShadow shadow;
    std::unique_ptr<WeaponSelection> weaponSelection;
    RollbackSlotRing ring;
    uint64_t rollbacks = 0;
    int resimulatedThisTick = 0;
    RollbackTimeSync sync;
    RollbackProtocol protocol;

    // The checksum cadence: the frames whose checksum is computed and compared, the same on both
    // sides. Every kChecksumEvery-th frame of the match, and every frame that a replay file
    // stores a checksum for.
    static constexpr int kChecksumEvery = 16;
    bool ChecksumFrame(int f) const;

private:
    void Step(bool selection);
    // The own input of the frame input-delay frames ahead; that frame.
    int QueueOwnInput();
    // Confirms the peer's received inputs in frame order; re-simulates from the last confirmed
    // frame at the first misprediction.
    void ConfirmReceived(bool selection);
    void Resimulate(bool selection);
    // Simulates the next frame.
    void AdvanceFrame(bool selection);
    // Simulates frame f with the given inputs and stores it in its slot.
    void SimulateFrame(int f, uint8_t local, uint8_t remote, bool confirmed, bool selection);
    void ApplyInputs(uint8_t local, uint8_t remote);
    bool ApplySelectionInputs(uint8_t local, uint8_t remote);
    void SaveSelection(RollbackSelectionSnapshot& into) const;
    void RestoreSelection(const RollbackSelectionSnapshot& from);
    void TakeEpochStart(bool selection);
    void SetSilent(bool on);
    bool CheckSelectionDone();
    void TakeFirstSnapshot();
    void CheckGameOver();
    // Whether the fade after the game over must wait for the match's last frame.
    bool HoldsLastFrame();
    void ProcessPauseMenu();
    void PlayMenuSound(int namedSound);
    void EndByMenu(bool disconnect);

    bool savedMuted = false;
    bool endsAtGameOver = false;
    int endHoldTicks = 0;
};

// The input delay of the match proper: at least `delay` (the setting), more on a link whose
// round trip (milliseconds, -1 unknown) would otherwise stall the match.
int MatchInputDelay(int delay, int roundTripMs);

// The program's maker of network match controllers.
std::unique_ptr<NetMatchController>
MakeRollbackController(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings, int localIndex);
