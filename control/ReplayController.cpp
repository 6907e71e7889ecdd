/*
 * Plays a recorded match: the first Focus builds the starting Game from the header, ChangeState
 * sets up its views and keeps a snapshot, and Process then alternates between loading a frame of
 * recorded controls and simulating it. A null reader means no more records will come, whether the
 * file was unreadable, failed midway or ended. Leaving is driven by ending and fade together: once
 * ending is set, fade counts down per simulated frame and Process returns false at 0. Restart
 * rewinds both the Game and the reader, so the snapshot and the saved file position belong
 * together.
 */
#include "control/ReplayController.h"

#include <set>
#include <stdexcept>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/SoundPlayer.h"
#include "game/SpectatorViewport.h"
#include "game/Stats.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

constexpr int kEscapeKey = 1;
constexpr int kScancodeR = 21;

// The fallback pointer is an alias of an empty shared_ptr: it has no control block, so dropping
// its last copy deletes nothing.
std::shared_ptr<SoundPlayer> ProgramPlayer()
{
    if (auto p = CurrentControllerHost().ProgramSoundPlayer())
        return p;
    // Not owned: the current global player outlives every match.
    return std::shared_ptr<SoundPlayer>(std::shared_ptr<SoundPlayer>(), &CurrentSoundPlayer());
}

}  // namespace

ReplayController::ReplayController(std::shared_ptr<Common> common_, std::unique_ptr<io::Reader> file,
                                   std::shared_ptr<const Settings> programSettings_)
    : common(std::move(common_)),
      programSettings(std::move(programSettings_))
{
    try {
        reader = std::make_unique<ReplayReader>(std::move(file));
    } catch (const std::exception& e) {
        openError = e.what();
    }
}

ReplayController::~ReplayController()
{
    // The reader holds a raw pointer to the Game, so it is released before the Game is.
    common.reset();
    reader.reset();
    restartCopy.reset();
    game.reset();
}

// Null once the reader is gone, even while CurrentGame still returns the Game.
Level* ReplayController::CurrentLevel() { return game && reader ? &game->level : nullptr; }

void ReplayController::SwapLevel(Level& level)
{
    if (game)
        std::swap(game->level, level);
}

void ReplayController::OnKey(int key, bool pressed)
{
    // With ending already set, as in the 180-step countdown after a game over, Escape leaves the
    // running fade alone.
    if (key == kEscapeKey && pressed && !ending) {
        fade = 31;
        ending = true;
    }
}

void ReplayController::Focus()
{
    ControllerHost& host = CurrentControllerHost();
    // Coming back to a finished match sets ending with fade 0, so the next Process simulates
    // nothing and returns false.
    if (state == ControllerStateGameOver) {
        ending = true;
    } else {
        if (state == ControllerStateNone) {
            try {
                if (!reader)
                    throw std::runtime_error(openError);
                game = reader->ReadHeader(common, ProgramPlayer());
            } catch (const std::exception& e) {
                // After a failure state stays at ControllerStateNone, and ending with fade 0 makes
                // the next Process return false.
                game.reset();
                reader.reset();
                host.SetPendingMessage(std::string("Error starting replay playback: ") + e.what());
                ending = true;
                fade = 0;
                return;
            }
            // ReadFrame throws while this pointer is null, so it is set before Process can ask for
            // a frame.
            reader->game = game.get();
            ChangeState(ControllerStatePlaying);
        }
        if (game)
            host.PreparePalettes(*game);
        // Focus during an Escape fade-out cancels the exit, and fade climbs again from 0.
        ending = false;
    }
    fade = 0;
}

void ReplayController::SaveRestartSettings()
{
    restartWormSettings.clear();
    // One settings object may be listed in the game's settings and also be held by a worm; the set
    // keeps it to a single saved copy.
    std::set<const WormSettings*> seen;
    auto keep = [&](const std::shared_ptr<WormSettings>& w) {
        if (w && seen.insert(w.get()).second)
            restartWormSettings.emplace_back(w, *w);
    };
    for (const auto& w : game->settings->worms)
        keep(w);
    for (const auto& worm : game->worms)
        keep(worm->settings);
    restartSettings = std::make_shared<Settings>(*game->settings);
}

void ReplayController::ChangeState(int next)
{
    if (next == state)
        return;
    if (next == ControllerStatePlaying && game) {
        game->ClearViewports();
        if (!game->worms.empty())
            game->worms[0]->hudX = 0;
        if (game->worms.size() > 1)
            game->worms[1]->hudX = 218;
        game->AddSpectatorViewport(std::make_shared<SpectatorViewport>(ViewRect{0, 0, 640, 400}));
        bool single =
            programSettings ? programSettings->singleScreenReplay : game->settings->singleScreenReplay;
        if (single) {
            game->AddViewport(std::make_shared<SpectatorViewport>(ViewRect{0, 0, 640, 400}));
        } else {
            const ViewRect rects[2] = {{0, 0, 158, 158}, {160, 0, 318, 158}};
            for (size_t i = 0; i < 2 && i < game->worms.size(); ++i)
                game->AddViewport(std::make_shared<Viewport>(rects[i], game->worms[i]->index));
        }
        game->StartGame();

        // Taken after StartGame and before the first recorded frame, because Restart assigns this
        // copy back without calling StartGame again.
        restartCopy = std::make_unique<Game>(*game);
        restartCopy->DetachCopy(true);
        restartSpectators.clear();
        for (const auto& view : game->spectatorViewports)
            restartSpectators.push_back(view->Clone());
        SaveRestartSettings();
        // The header has just been consumed, so this is the offset of the first frame: 1009 for a
        // 1000-byte Game blob behind 4 magic bytes, 1 version byte and 4 length bytes.
        restartPosition = reader ? reader->Tell() : 0;
    }
    if (next == ControllerStateGameOver && !ending) {
        fade = 180;
        ending = true;
    }
    state = next;
}

void ReplayController::Restart()
{
    // Assigning the snapshot overwrites these two fields, so the live Game's values are carried
    // across it.
    bool global = game->isGlobalSound;
    SoundPlayer* previous = game->previousGlobalSound;
    *game = *restartCopy;
    game->DetachCopy(true);
    game->isGlobalSound = global;
    game->previousGlobalSound = previous;
    for (const auto& view : restartSpectators)
        game->spectatorViewports.push_back(view->Clone());
    // Written into the existing objects instead of replacing the pointers, so whoever shares them
    // sees the restored values too. The saved copies stay unchanged for the next restart.
    for (auto& [target, saved] : restartWormSettings)
        *target = saved;
    *game->settings = *restartSettings;
    reader->Seek(restartPosition);
}

void ReplayController::EndWithError(const std::string& text)
{
    CurrentControllerHost().SetPendingMessage(text);
    if (state != ControllerStateGameOver) {
        if (!ending) {
            fade = 180;
            ending = true;
        }
        state = ControllerStateGameOver;
    }
    // Without a reader Process keeps simulating while the fade runs, but takes no further controls
    // from the file.
    reader.reset();
}

bool ReplayController::Process()
{
    ControllerHost& host = CurrentControllerHost();
    if ((state == ControllerStatePlaying || state == ControllerStateGameOver) && game) {
        // The press is consumed here, so one keystroke restarts once. After the reader is gone it
        // is consumed without effect.
        if (host.KeyPressed(kScancodeR)) {
            host.ClearKeyPressed(kScancodeR);
            if (reader)
                Restart();
        }
        const ReplayReader::SettingsChangedFn prepare = [&host](Game& g) { host.PreparePalettes(g); };
        int frames = FramesThisTick();
        for (int f = 0; f < frames; ++f) {
            if (state != ControllerStatePlaying && state != ControllerStateGameOver)
                break;
            // A finished fade ends the batch before its next frame, as the next tick would.
            if (ending && fade < 1)
                break;
            // The frame that meets the end of the file is the last one simulated, at every speed.
            bool lastFrame = false;
            if (reader) {
                try {
                    if (!reader->ReadFrame(prepare)) {
                        reader.reset();
                        lastFrame = true;
                    }
                } catch (const io::StreamError& e) {
                    EndWithError(std::string("Stream error in replay: ") + e.what());
                } catch (const io::EndOfStream& e) {
                    EndWithError(std::string("EOF in replay: ") + e.what());
                } catch (const std::exception& e) {
                    // io::ArchiveCheckError, and anything else the records raise.
                    EndWithError(std::string("Archive error in replay: ") + e.what());
                }
            }
            // The controls must be in the worms before this call, since ReadFrame compares its
            // checksum with the state before the frame is simulated.
            game->ProcessFrame();
            if (ending) {
                if (fade > 0)
                    fade -= 1;
            } else if (fade < 33) {
                fade += 1;
            }
            // Seen after every frame, so the match ends on the same frame at every speed.
            if (game->IsGameOver() && state != ControllerStateGameOver)
                ChangeState(ControllerStateGameOver);
            // The file ended without a game over, so the rest of the batch is skipped and the code
            // below returns false. If this frame did bring the game over, the loop goes on and
            // runs the countdown.
            if (lastFrame && state == ControllerStatePlaying)
                break;
        }
    }
    CommonController::Process();

    // Escape during play leaves state at ControllerStatePlaying, so this path finishes the
    // statistics just for a match that reached its game over.
    if (ending && fade < 1) {
        if (state == ControllerStateGameOver && game && game->statsRecorder)
            game->statsRecorder->Finish(*game);
        return false;
    }
    if (reader || state != ControllerStatePlaying)
        return true;
    if (game && game->statsRecorder)
        game->statsRecorder->Finish(*game);
    return false;
}

void ReplayController::Draw(ScreenSurface& surface, bool spectator)
{
    ControllerHost& host = CurrentControllerHost();
    if ((state == ControllerStatePlaying || state == ControllerStateGameOver) && game)
        host.DrawGame(*game, surface, state, spectator, true);
    host.SetFade(surface, fade);
}

std::shared_ptr<Controller> MakeReplayController(std::unique_ptr<io::Reader> file,
                                                 std::shared_ptr<Common> common,
                                                 std::shared_ptr<const Settings> programSettings)
{
    return std::make_shared<ReplayController>(std::move(common), std::move(file), std::move(programSettings));
}
