/*
 * Runs one network match by prediction and rollback. Each tick queues the own input a few frames
 * ahead, sends it, compares newly received inputs with what was guessed for them, and simulates
 * one more frame, guessing the peer's input if it has not come. A wrong guess restores the last
 * confirmed frame from the ring and simulates forward from there. The weapon selection and the
 * match proper share this step but count frames from 0 in separate epochs, and a confirmed frame
 * on which the selection is done leads from one to the other. A shadow simulation follows behind,
 * up to the last confirmed frame.
 */
#include "net/RollbackController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/LocalController.h"
#include "control/ReplayFile.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/WeaponSelection.h"
#include "game/Worm.h"
#include "net/RollbackWorms.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

constexpr int kDigControl = 7;  // the held-keys bit after the seven controls
// The dig key has no bit in the byte sent to the peer; it travels as left and right held together.
constexpr uint32_t kLeftBit = 1u << 2;
constexpr uint32_t kRightBit = 1u << 3;
// Gamepad keys run from 1024 to 1055, eight per player, so the control is (key - 1024) % 8: key
// 1034 is control 2 of the second player.
constexpr int kGamepadKeyBase = 1024;
constexpr int kGamepadControls = 8;  // per gamepad player
constexpr int kGamepadPlayers = 4;
constexpr int kTextColour = 50;
constexpr int kFullBrightness = 33;
constexpr int kFrameMs = 14;
constexpr int kGameOverFade = RollbackReplayShadow::kFramesAfterGameOver;
// After the fade of a game over, the longest wait for the match's last frame to be confirmed
// on both sides (about 5 s); a peer that has gone quiet does not hold the screen for good.
constexpr int kMaxEndHoldTicks = 360;
// A held control of the weapon selection repeats after kRepeatDelay ticks, every kRepeatEvery.
constexpr int kRepeatDelay = 12;
constexpr int kRepeatEvery = 3;

}  // namespace

// Any localIndex_ other than 1 counts as the host, so localIndex and remoteIndex are always 0 and
// 1 in some order and can index the worms directly.
RollbackController::RollbackController(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings,
                                       int localIndex_, std::shared_ptr<SoundPlayer> soundPlayer)
    : game(std::move(common), std::move(settings), MatchSoundPlayer(std::move(soundPlayer)), true),
      localIndex(localIndex_ == 1 ? 1 : 0),
      remoteIndex(localIndex_ == 1 ? 0 : 1)
{
    // worms[2] of the settings is passed at the local player's place on both sides: first for the
    // host, second for the client. The other place takes the entry of the same position, worms[1]
    // or worms[0].
    const Settings& s = *game.settings;
    if (localIndex == 0)
        SetUpMatchWorms(game, s.worms[2], s.worms[1]);
    else
        SetUpMatchWorms(game, s.worms[0], s.worms[2]);
    game.AddSpectatorViewport(CurrentControllerHost().MakeSpectatorViewport(ViewRect{0, 0, 640, 400}));
}

RollbackController::~RollbackController()
{
    // The weapon selection was built on game and is released while game still exists, whatever the
    // order of the members.
    shadow.StopRecording();
    weaponSelection.reset();
    shadow.Destroy();
}

// An exchange, not a copy: afterwards the caller's object holds the level the match had before.
void RollbackController::SwapLevel(Level& level) { std::swap(game.level, level); }

// Inputs from the peer.

void RollbackController::ReceiveInputBatch(uint8_t batchEpoch, int32_t start, int count,
                                           const uint8_t* inputs, int32_t senderFrame)
{
    // Checked before anything is stored, so that a malformed batch changes nothing but the dropped
    // count.
    if (count <= 0 || count > RollbackInputQueue::kMaxBatchInputs || !inputs || start < 0) {
        ++protocol.droppedBatches;
        return;
    }
    // Example for the delay: start 96, count 8 and senderFrame 100 end at frame 103, so the sender
    // plays with a delay of 3. The sum is done in 64 bits because start may lie near the int32
    // limit. A batch that starts beyond the sender's frame leaves the delay alone, and the delay
    // only grows here.
    if (batchEpoch == epoch) {
        queue.StoreRemote(start, count, inputs);
        sync.NoteFrame(senderFrame);
        protocol.OnCurrentEpochBatch();
        // A batch ends at the sender's current frame plus its input delay: the larger of the two
        // sides' delays is the one both play with.
        if (senderFrame >= start)
            inputDelay = std::max(
                inputDelay, int(std::min<int64_t>(int64_t(start) + count - 1 - senderFrame, kMaxInputDelay)));
        return;
    }
    // The peer may finish the selection first and already send match inputs. They are kept until
    // ResetForNewEpoch hands them over. The cast lets epoch 255 be followed by 0.
    if (batchEpoch == uint8_t(epoch + 1) && protocol.QueueEarly(start, count, inputs, senderFrame))
        return;
    ++protocol.droppedBatches;
}

void RollbackController::SetRemoteInput(int32_t frame, uint8_t input) { queue.StoreRemote(frame, 1, &input); }

void RollbackController::ReceiveInputAck(uint8_t ackEpoch, int32_t senderFrame, int32_t ackFrame,
                                         int32_t heardFrame)
{
    // Acks of any epoch go to the protocol, which gets both epoch numbers to tell them apart. The
    // timing is noted for the running epoch only, as frame numbers start again at 0 in each.
    protocol.OnAck(ackEpoch, ackFrame, epoch, currentFrame);
    if (ackEpoch == epoch)
        sync.NoteView(senderFrame, heardFrame, currentFrame);
}

bool RollbackController::AwaitsPeer() const
{
    // A paused or ending match confirms nothing for reasons of its own, so it must not look as if
    // the peer were late.
    return active && !paused && !pausedByPeer && !ending &&
           (state == ControllerStateWeaponSelection || state == ControllerStatePlaying);
}

uint64_t RollbackController::ConfirmedProgress() const
{
    // The epoch fills the upper 32 bits, so the value also changes when the frame count starts
    // over. Epoch 1 with frame 41 confirmed gives 2^32 + 42; with nothing confirmed (-1) the lower
    // half is 0.
    return (uint64_t(epoch) << 32) | uint32_t(queue.lastConfirmedFrame + 1);
}

bool RollbackController::ChecksumFrame(int f) const
{
    // f counts within the epoch while frameCount is the game's own counter, so the answer is right
    // only while game stands at frame f, just after simulating it.
    return f % kChecksumEvery == 0 || game.frameCount % kReplayChecksumInterval == 0;
}

void RollbackController::Deactivate()
{
    // With active off, AwaitsPeer and HoldsLastFrame both answer false, so nothing waits for the
    // peer any more.
    active = false;
    shadow.StopRecording();
}

void RollbackController::ResetForNewEpoch()
{
    // LeaveEpoch needs the old epoch number and the queue as it was, so it comes before the
    // resets. HandOverEarly comes last: the early batches belong in the emptied queue under the
    // new epoch number.
    protocol.LeaveEpoch(epoch, queue);
    sync.Reset();
    queue.Reset();
    currentFrame = 0;
    lastAppliedLocal = lastAppliedRemote = 0;
    for (auto& r : repeatTicks)
        r.fill(0);
    ring.Reset();
    epoch = uint8_t(epoch + 1);
    resimulatedThisTick = 0;
    protocol.HandOverEarly(queue, sync);
}

// Applying inputs.

void RollbackController::ApplyInputs(uint8_t local, uint8_t remote)
{
    // Each byte is passed with the one applied before it, which tells a new press from a held key.
    // The two last bytes are therefore part of the state a rollback must put back.
    ApplyInputEdges(MatchWormAt(game, localIndex), local, lastAppliedLocal);
    ApplyInputEdges(MatchWormAt(game, remoteIndex), remote, lastAppliedRemote);
    lastAppliedLocal = local;
    lastAppliedRemote = remote;
}

bool RollbackController::ApplySelectionInputs(uint8_t local, uint8_t remote)
{
    // Taken before ApplyInputs overwrites the last inputs. Both arrays are ordered by worm, not by
    // local and remote, so the two peers go through the players in the same order.
    const uint8_t previous[2] = {localIndex == 0 ? lastAppliedLocal : lastAppliedRemote,
                                 localIndex == 0 ? lastAppliedRemote : lastAppliedLocal};
    ApplyInputs(local, remote);
    const uint8_t now[2] = {localIndex == 0 ? local : remote, localIndex == 0 ? remote : local};
    for (int p = 0; p < 2; ++p) {
        Worm* worm = MatchWormAt(game, p);
        for (int b = 0; b < RollbackSelectionSnapshot::kControlBits; ++b) {
            uint8_t bit = uint8_t(1u << b);
            uint16_t& counter = repeatTicks[size_t(p)][size_t(b)];
            bool held = now[p] & bit;
            bool newlyPressed = held && !(previous[p] & bit);
            if (!held || newlyPressed) {
                counter = 0;
                continue;
            }
            // The press itself was applied by ApplyInputs with the counter at 0. A control that
            // stays down is then set again when the counter reaches 12, 15, 18 and so on; letting
            // go starts over. The counters are saved with the selection, so a rollback repeats on
            // the same frames.
            counter = uint16_t(counter + 1);
            if (counter >= kRepeatDelay && (counter - kRepeatDelay) % kRepeatEvery == 0 && worm)
                worm->controlStates |= bit;
        }
    }
    // The result is only noted in the frame's slot; CheckSelectionDone acts on it once the frame
    // is confirmed.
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
        pl.ready =
            weaponSelection && size_t(p) < weaponSelection->ready.size() && weaponSelection->ready[size_t(p)];
        pl.selection = weaponSelection && size_t(p) < weaponSelection->menus.size()
                           ? weaponSelection->menus[size_t(p)].selection
                           : 0;
    }
}

void RollbackController::RestoreSelection(const RollbackSelectionSnapshot& from)
{
    // An unfilled snapshot leaves the present state untouched.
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
            // The menu text and the worm's weapon slot are set from the same id, so that the
            // screen and the worm agree after a rollback. A negative id gives an empty text and no
            // weapon.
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
    // The earlier mute state is kept so that a muted player stays muted afterwards. Calls must
    // come in pairs and not nested: a second call with true would save the silence itself as the
    // state to return to.
    if (game.soundPlayer) {
        if (on) {
            savedMuted = game.soundPlayer->IsMuted();
            game.soundPlayer->SetMuted(true);
        } else {
            game.soundPlayer->SetMuted(savedMuted);
        }
    }
    // Without this, frames simulated again would reach the statistics again. Recorders of another
    // type are left as they are.
    if (auto* normal = dynamic_cast<NormalStatsRecorder*>(game.statsRecorder.get()))
        normal->disabled = on;
}

void RollbackController::TakeEpochStart(bool selection)
{
    // The state before frame 0, which no slot of a simulated frame holds. Resimulate goes back to
    // it while nothing is confirmed in the epoch.
    if (selection) {
        SaveSelection(ring.epochStartSelection);
    } else {
        if (!ring.buffersSized)
            SizeSlotBuffers();
        game.SaveSnapshot(ring.epochStart);
    }
    ring.epochStartValid = true;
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
    RollbackSlot& slot = ring.Take(f);
    // In a slot, localInput is the input of worm 0 and remoteInput that of worm 1, whichever side
    // this is. On the client, local 4 and remote 1 are stored as localInput 1 and remoteInput 4,
    // so every reader has to map them back.
    slot.localInput = localIndex == 0 ? local : remote;
    slot.remoteInput = localIndex == 0 ? remote : local;
    slot.confirmed = confirmed;
    if (selection) {
        SaveSelection(slot.selection);
        slot.done = done;
    } else {
        // Slot f holds the state after frame f; going on from it starts at f + 1. The checksum of
        // a guessed frame stays in the slot and is reported by ConfirmReceived if the guess proves
        // right.
        game.SaveSnapshot(slot.snapshot);
        slot.hasChecksum = ChecksumFrame(f);
        slot.checksum = slot.hasChecksum ? game.ComputeChecksum() : 0;
        if (confirmed && slot.hasChecksum && onChecksum)
            onChecksum(epoch, f, slot.checksum);
    }
}

void RollbackController::Resimulate(bool selection)
{
    // With frame 40 confirmed and currentFrame 44, slot 40 is restored and frames 41 to 43 are
    // simulated again; frame 44 is left to AdvanceFrame.
    if (queue.lastConfirmedFrame >= 0) {
        RollbackSlot* base = ring.Available(queue.lastConfirmedFrame);
        if (!base)
            return;
        if (selection)
            RestoreSelection(base->selection);
        else
            game.RestoreSnapshot(base->snapshot);
        // Key changes in the first frame simulated again are measured against the base frame's
        // inputs, not those of the newest guess. The slot is ordered by worm, hence the swap for
        // the client.
        lastAppliedLocal = localIndex == 0 ? base->localInput : base->remoteInput;
        lastAppliedRemote = localIndex == 0 ? base->remoteInput : base->localInput;
    } else {
        // Nothing confirmed yet in this epoch: back to its start.
        if (!ring.epochStartValid)
            return;
        if (selection)
            RestoreSelection(ring.epochStartSelection);
        else
            game.RestoreSnapshot(ring.epochStart);
        lastAppliedLocal = lastAppliedRemote = 0;
    }
    // These frames were already simulated once in the open, so their sounds must not play a second
    // time.
    SetSilent(true);
    for (int g = queue.lastConfirmedFrame + 1; g < currentFrame; ++g) {
        bool confirmed = false;
        // Inputs that have arrived are confirmed on the way and the rest guessed anew, so one pass
        // settles everything received so far.
        const uint8_t remote = queue.ConfirmOrPredict(g, confirmed);
        SimulateFrame(g, queue.Local(g), remote, confirmed, selection);
    }
    SetSilent(false);
}

void RollbackController::ConfirmReceived(bool selection)
{
    // Looks only at frames already simulated; inputs for later ones are used when AdvanceFrame
    // gets there.
    for (int f = queue.lastConfirmedFrame + 1; f < currentFrame && queue.NextReceived();
         f = queue.lastConfirmedFrame + 1) {
        const uint8_t b = queue.Received(f);
        RollbackSlot* slot = ring.Available(f);
        if (slot && !slot->confirmed) {
            uint8_t predicted = remoteIndex == 0 ? slot->localInput : slot->remoteInput;
            if (b != predicted) {
                rollbacks += 1;
                // Counts the frames about to be simulated again: currentFrame 44 with 40 confirmed
                // gives 3.
                resimulatedThisTick += currentFrame - queue.lastConfirmedFrame - 1;
                Resimulate(selection);
                // Frame f is not confirmed here, since Resimulate has passed it through
                // ConfirmOrPredict together with those after it.
                return;
            }
            // The guess was right, so the stored state stands and only the held-back checksum is
            // due.
            slot->confirmed = true;
            if (!selection && slot->hasChecksum && onChecksum)
                onChecksum(epoch, f, slot->checksum);
        }
        queue.Confirm(f, b);
    }
}

bool RollbackController::CheckSelectionDone()
{
    // Only the last confirmed frame counts. A selection that seems done on a guessed input must
    // not start the match, as the peer may have pressed something else.
    RollbackSlot* slot = ring.Available(queue.lastConfirmedFrame);
    if (!slot || !slot->selection.valid || !slot->done)
        return false;
    // Start from exactly the agreed frame, whatever was predicted after it.
    RestoreSelection(slot->selection);
    // This resets the ring, so slot must not be used after it.
    BeginGame();
    return true;
}

int RollbackController::QueueOwnInput()
{
    // The session clamps the delay; a value from elsewhere must not open gaps in the sent window.
    const int target = currentFrame + std::clamp(inputDelay, 0, kMaxInputDelay);
    // At frame 100 with a delay of 3, the controls held now are meant for frame 103, which gives
    // them time to reach the peer before it simulates that frame.
    queue.QueueLocal(target, localControls);
    return target;
}

void RollbackController::AdvanceFrame(bool selection)
{
    const int f = currentFrame;
    if (f == 0 && !ring.epochStartValid)
        TakeEpochStart(selection);
    bool confirmed = false;
    const uint8_t remote = queue.ConfirmOrPredict(f, confirmed);
    SimulateFrame(f, queue.Local(f), remote, confirmed, selection);
    currentFrame += 1;
}

void RollbackController::Step(bool selection)
{
    // The own input is queued first so that it goes out with this tick's batch. Sending comes
    // before any return below, so a side that stands still goes on sending its inputs and acks;
    // otherwise two waiting sides could hold each other up.
    const int target = QueueOwnInput();
    protocol.Send(sendInputs, epoch, target, currentFrame, queue, sync.peerFrame);
    ConfirmReceived(selection);
    // BeginGame has started the next epoch, so the rest of this step, meant for the old frame
    // numbers, is skipped.
    if (selection && CheckSelectionDone())
        return;
    // Too many guessed frames would make a rollback long, so the simulation waits for the peer
    // here; ShouldWait can hold it back as well.
    if (currentFrame - queue.lastConfirmedFrame > kMaxUnconfirmed || sync.ShouldWait(currentFrame))
        return;
    AdvanceFrame(selection);
    // AdvanceFrame may itself have confirmed the frame that finishes the selection, if the peer's
    // input was already there.
    if (selection)
        CheckSelectionDone();
}

void RollbackController::StepWeaponSelection() { Step(true); }

void RollbackController::StepGame()
{
    // Process goes on calling this after the game is over, which lets the shadow reach the last
    // frame while the fade runs.
    Step(false);
    CheckGameOver();
    shadow.Advance(ring, queue.lastConfirmedFrame, localIndex);
}

int MatchInputDelay(int delay, int roundTripMs)
{
    // Without a measurement the delay stays as it was.
    if (roundTripMs < 0)
        return delay;
    // The peer's input of a frame arrives about half a round trip after it was queued, later on
    // a jittery link (an eighth of the round trip more is allowed for); a side runs at most
    // kMaxUnconfirmed frames beyond its last confirmed one. A delay that covers the rest of the
    // way keeps the match in real time.
    const int lagMs = roundTripMs / 2 + roundTripMs / 8;
    // Rounded up to whole frames: a round trip of 200 ms gives 100 + 25 = 125 ms, which is 9
    // frames of 14 ms.
    const int lagFrames = (lagMs + kFrameMs - 1) / kFrameMs;
    // On a quick link the difference is negative and max keeps the given delay, so the delay is
    // never lowered.
    return std::max(
        delay, std::min(lagFrames - RollbackController::kMaxUnconfirmed, NetMatchController::kMaxInputDelay));
}

void RollbackController::CheckGameOver()
{
    if (!game.IsGameOver())
        return;
    state = ControllerStateGameOver;
    // Steps continue during the fade and find the game over each time; without this test the fade
    // would start anew every tick.
    if (!ending) {
        ending = true;
        endsAtGameOver = true;
        fade = kGameOverFade;
        paused = false;
        pausedByPeer = false;
    }
}

bool RollbackController::HoldsLastFrame()
{
    // Both sides end the match on the same frame: until the shadow has simulated it here and the
    // peer has every own input up to it, the fade waits (within a bound).
    if (!endsAtGameOver || !active || !shadow.game || endHoldTicks >= kMaxEndHoldTicks)
        return false;
    // Having the last frame here is not enough. The peer still needs the own inputs up to it, and
    // they are sent only while this controller keeps running.
    if (shadow.ReachedEnd() && protocol.peerAck >= shadow.endFrame)
        return false;
    // Each tick held counts towards the limit, so this is to be called at most once per tick.
    ++endHoldTicks;
    return true;
}

// Phases.

void RollbackController::Focus()
{
    if (state == ControllerStateGameOver) {
        // A match that was over before the screen came back does not fade a second time.
        ending = true;
        fade = 0;
        return;
    }
    if (state == ControllerStateWeaponSelection && weaponSelection)
        weaponSelection->Focus();
    if (state == ControllerStateNone) {
        // A level that was set up or received is the one both sides share; loading another would
        // part them.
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
    if (!ring.buffersSized)
        SizeSlotBuffers();
}

void RollbackController::BeginGame()
{
    // The choices must be turned into weapon slots before the selection goes and before the worms
    // are reset for the match.
    if (weaponSelection) {
        weaponSelection->Finish();  // slots from the choices, controls cleared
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
    inputDelay = MatchInputDelay(inputDelay, roundTripMs);
    ResetForNewEpoch();
    // The particle buffer has its match size now.
    SizeSlotBuffers();
    // Comes after ResetForNewEpoch, which resets the ring, and after the buffers have their match
    // size.
    TakeFirstSnapshot();
}

void RollbackController::TakeFirstSnapshot()
{
    // Slot 0 holds the starting state for the shadow only until AdvanceFrame simulates frame 0 and
    // takes the slot again.
    RollbackSlot& slot = ring.Take(0);
    slot.localInput = slot.remoteInput = 0;
    slot.confirmed = true;
    game.SaveSnapshot(slot.snapshot);
    slot.hasChecksum = true;
    slot.checksum = game.ComputeChecksum();
    shadow.Create(game, ring, localIndex);
}

// Ending.

void RollbackController::OnPeerEndMatch()
{
    // A match already over on its own keeps its running fade.
    if (state != ControllerStateWeaponSelection && state != ControllerStatePlaying)
        return;
    // A selection ends at the next tick; a running match fades for 33 ticks. endsAtGameOver is not
    // set, so there is no wait for a last frame.
    fade = state == ControllerStateWeaponSelection ? 0 : kFullBrightness;
    state = ControllerStateGameOver;
    ending = true;
    paused = false;
    shadow.StopRecording();
}

void RollbackController::Stop()
{
    // With fade 0 and active off, the next unpaused Process returns false. The state is kept, so a
    // match stopped while playing does not finish its statistics.
    ending = true;
    fade = 0;
    paused = false;
    pausedByPeer = false;
    active = false;
    shadow.StopRecording();
}

void RollbackController::EndByMenu(bool disconnect)
{
    if (disconnect) {
        // The resume is raised before the disconnect, while there is still a connection to carry
        // it.
        if (onResume)
            onResume();
        if (onDisconnect)
            onDisconnect();
        fade = 0;
        active = false;
        ending = true;
        paused = pausedByPeer = false;
        shadow.StopRecording();
        return;
    }
    paused = false;
    if (onResume)
        onResume();
    if (onEndMatch)
        onEndMatch();
    // Unlike a disconnect, this leaves active set and goes to the game-over state, so Process
    // finishes the statistics after the fade.
    if (state == ControllerStateWeaponSelection || state == ControllerStatePlaying) {
        fade = state == ControllerStateWeaponSelection ? 0 : kFullBrightness;
        state = ControllerStateGameOver;
        ending = true;
        paused = pausedByPeer = false;
        shadow.StopRecording();
    }
}

void RollbackController::PlayMenuSound(int namedSound)
{
    SoundPlayer* player = CurrentControllerHost().ProgramSoundPlayer().get();
    if (!player)
        player = &CurrentSoundPlayer();
    if (player->IsMuted() || !game.common)
        return;
    // A negative index means the TC has no such sound.
    int index = game.common->namedSounds[namedSound];
    if (index >= 0)
        player->Play(index, nullptr, false);
}

void RollbackController::ProcessPauseMenu()
{
    const int choice =
        pauseMenu.TakeChoice(CurrentControllerHost(), [this](int namedSound) { PlayMenuSound(namedSound); });
    switch (choice) {
    case RollbackPauseMenu::kNone: break;
    case RollbackPauseMenu::kResume:
        paused = false;
        if (onResume)
            onResume();
        break;
    case RollbackPauseMenu::kEndMatch: EndByMenu(false); break;
    default: EndByMenu(true); break;
    }
}

bool RollbackController::Process()
{
    // While either side pauses, no step runs, so nothing is simulated or sent from here.
    if (!paused && !pausedByPeer) {
        resimulatedThisTick = 0;
        if (state == ControllerStateWeaponSelection)
            StepWeaponSelection();
        else if (state == ControllerStatePlaying || (state == ControllerStateGameOver && gameStarted))
            StepGame();
        if (ending) {
            // The fade stops at 1 while the last frame is awaited. HoldsLastFrame is asked only
            // then, so its tick limit does not run during the visible fade.
            if (fade > 1 || !HoldsLastFrame())
                fade -= 1;
            if (fade <= 0) {
                fade = 0;
                if (state == ControllerStateGameOver) {
                    shadow.StopRecording();
                    if (Game* g = StatsGame(); g && g->statsRecorder)
                        g->statsRecorder->Finish(*g);
                }
                return false;
            }
        } else if (fade < kFullBrightness) {
            fade += 1;
        }
        return true;
    }
    if (fade < kFullBrightness)
        fade += 1;
    // The menu belongs to the side that paused; under the peer's pause there is no choice to take.
    if (!paused)
        return true;
    ProcessPauseMenu();
    return true;
}

// Keys.

void RollbackController::OnKey(int key, bool pressed)
{
    Worm* own = MatchWormAt(game, localIndex);
    if (own && own->settings && own->settings->inputDevice == 0) {
        const auto& keys = own->settings->controlsEx;
        // heldControls keeps all eight keys as they are physically held, while localControls is
        // the seven-bit value that is sent. A key bound to two controls acts for the first only.
        for (int c = 0; c < kDigControl + 1; ++c) {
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
            // With left held and dig pressed, both direction bits are set. Releasing dig clears
            // right but keeps left, because heldControls still has it.
            if (own->heldControls & (1u << kDigControl)) {
                localControls |= kLeftBit | kRightBit;
            } else {
                if (!(own->heldControls & kLeftBit))
                    localControls &= ~kLeftBit;
                if (!(own->heldControls & kRightBit))
                    localControls &= ~kRightBit;
            }
            if (paused && pressed)
                pauseMenu.NoteControl(c);
            break;
        }
    }
    // Gamepad controls: up, down and the first button steer the pause menu.
    if (paused && pressed && key >= kGamepadKeyBase &&
        key < kGamepadKeyBase + kGamepadControls * kGamepadPlayers)
        pauseMenu.NoteControl((key - kGamepadKeyBase) % kGamepadControls);
    if (key != kEscapeKey || !pressed)
        return;
    // Escape lifts the own pause. Under the peer's pause, which cannot be lifted from here, it
    // leaves the match, and otherwise it opens the menu. The last two do nothing once the match is
    // ending.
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
        pauseMenu.Open();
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
    const Font font(*game.common);
    if (state == ControllerStatePlaying) {
        char text[32];
        // The number of frames simulated again in this tick, 0 when every guess held.
        std::snprintf(text, sizeof text, "RB:%u", unsigned(resimulatedThisTick));
        font.DrawText(surface.bitmap, text, 2, surface.Height() - Font::kLineHeight - 1, kTextColour);
    }
    if (paused)
        pauseMenu.Draw(surface, font, RollbackPauseMenu::Overlay::PausedHere);
    else if (pausedByPeer)
        pauseMenu.Draw(surface, font, RollbackPauseMenu::Overlay::PausedByPeer);
    else if (waitingForPeer)
        pauseMenu.Draw(surface, font, RollbackPauseMenu::Overlay::WaitingForPeer);
}

std::unique_ptr<NetMatchController> MakeRollbackController(std::shared_ptr<Common> common,
                                                           std::shared_ptr<Settings> settings, int localIndex)
{
    return std::make_unique<RollbackController>(std::move(common), std::move(settings), localIndex);
}
