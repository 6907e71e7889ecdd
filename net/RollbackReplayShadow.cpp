/*
 * Runs a second Game through the confirmed frames and writes its replay. Create builds the
 * starting state, then Advance takes each confirmed frame's inputs from the slot ring, turns them
 * into control changes, records and simulates. `frame` is the last frame simulated, and lastLocal
 * and lastRemote are the inputs applied in it, so frames must be taken in order and without gaps.
 */
#include "net/RollbackReplayShadow.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/LocalController.h"
#include "control/ReplayRecorder.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "net/RollbackSlotRing.h"
#include "net/RollbackWorms.h"

RollbackReplayShadow::RollbackReplayShadow() = default;

RollbackReplayShadow::~RollbackReplayShadow() { Destroy(); }

void RollbackReplayShadow::Destroy()
{
    // The writer was started on this Game, so it goes first, while the Game still exists.
    writer.reset();
    game.reset();
}

void RollbackReplayShadow::StopRecording() { writer.reset(); }

void RollbackReplayShadow::Create(Game& live, RollbackSlotRing& ring, int localIndex)
{
    game = std::make_unique<Game>(live.common, live.settings, std::make_shared<NullSoundPlayer>(), false,
                                  kGameSeed);
    SetUpMatchWorms(*game, live.worms.size() > 0 ? live.worms[0]->settings : nullptr,
                    live.worms.size() > 1 ? live.worms[1]->settings : nullptr);
    game->level = live.level;
    for (const std::shared_ptr<Worm>& w : game->worms)
        w->InitWeapons(*game);
    game->StartGame();
    game->ResetWorms();
    // The snapshot replaces the fresh start, so it must be restored after StartGame and
    // ResetWorms; without a slot for frame 0 the fresh start stands.
    if (RollbackSlot* first = ring.Available(0))
        game->RestoreSnapshot(first->snapshot);
    // From -1 the first Advance begins at frame 0, and with zeroed last inputs every control held
    // there counts as newly pressed.
    frame = -1;
    lastLocal = lastRemote = 0;
    mismatchLogged = false;
    endFrame = -1;
    live.statsRecorder = std::make_shared<StatsRecorder>();
    StartRecording(localIndex);
}

void RollbackReplayShadow::StartRecording(int localIndex)
{
    if (!game || !game->settings->recordReplays)
        return;
    try {
        std::string name = ReplayFileName(*game, std::time(nullptr));
        const std::string ext = ".trp";
        // The suffix goes before the extension: for localIndex 1, "x.trp" becomes "x mp1.trp".
        if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            name.resize(name.size() - ext.size());
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " mp%d", localIndex);
        name += suffix;
        name += ext;
        writer = CurrentControllerHost().StartReplayRecording(name, *game);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "[replay] failed to start recording: %s\n", e.what());
        writer.reset();
    }
}

void RollbackReplayShadow::Advance(RollbackSlotRing& ring, int lastConfirmedFrame, int localIndex)
{
    while (game && frame < lastConfirmedFrame && (endFrame < 0 || frame < endFrame)) {
        int i = frame + 1;
        // With 8 slots and newest frame 20, only frames 13 to 20 can be found; a shadow that still
        // needs frame 12 cannot go on.
        RollbackSlot* slot = ring.Available(i);
        if (!slot) {
            // Fallen behind the ring: no shadow from here on.
            Destroy();
            return;
        }
        // A slot's localInput is worm 0's on both sides, so the side playing worm 1 swaps the two.
        uint8_t local = localIndex == 0 ? slot->localInput : slot->remoteInput;
        uint8_t remote = localIndex == 0 ? slot->remoteInput : slot->localInput;
        ApplyInputEdges(MatchWormAt(*game, localIndex), local, lastLocal);
        ApplyInputEdges(MatchWormAt(*game, localIndex ^ 1), remote, lastRemote);
        lastLocal = local;
        lastRemote = remote;
        // Written once the frame's inputs are applied but before it is simulated. A failed write
        // ends only the recording; the shadow goes on.
        if (writer) {
            try {
                writer->WriteFrame();
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "[replay] aborting recording at frame %d: %s\n", i, e.what());
                writer.reset();
            }
        }
        game->ProcessFrame();
        frame = i;
        // Set once: a game over at frame 1000 gives 1180, and the loop stops after simulating that
        // frame.
        if (endFrame < 0 && game->IsGameOver())
            endFrame = i + kFramesAfterGameOver;
        if (!slot->hasChecksum)
            continue;
        uint32_t sum = game->ComputeChecksum();
        if (sum != slot->checksum && !mismatchLogged) {
            std::fprintf(
                stderr,
                "[replay shadow] mismatch at frame %d: shadow=%08x live=%08x curLocal=%02x curRemote=%02x "
                "slot.localInput=%02x slot.remoteInput=%02x shadowRand=%08x\n",
                i, sum, slot->checksum, local, remote, slot->localInput, slot->remoteInput, game->rand.last);
            mismatchLogged = true;
        }
    }
}
