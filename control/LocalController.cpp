/*
 * Runs a match of two worms from weapon selection through play to game over. The constructor
 * builds the Game with its worms, bots and viewports; after that OnKey changes the control bits
 * between ticks, and Process does one tick of work with them. Changes of state go through
 * ChangeState, which also opens the recording and ends the selection. The fade counter and the
 * ending flag tie these together: once ending is set and fade has run down to 0, Process returns
 * false.
 */
#include "control/LocalController.h"

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/ReplayRecorder.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "io/Strings.h"

namespace {

constexpr int kEscapeKey = 1;
// Digging has no bit of its own in controlStates: it shows there as left and right together.
constexpr int kDigControl = 7;
constexpr uint32_t kLeftBit = 1u << 2;
constexpr uint32_t kRightBit = 1u << 3;

// The steady clock does not jump when the system time is set, so differences are not negative.
std::uint64_t SteadyNanoseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::string NamePart(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size() && i < 4; ++i) {
        // isalnum is undefined for negative values, which a plain char may hold.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isalnum(c))
            out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

std::shared_ptr<WormAI> CreateAi(int controller, Worm& worm, const Settings& settings)
{
    // Other values stand for a worm without a bot.
    if (controller != 1 && controller != 2)
        return nullptr;
    return CurrentControllerHost().CreateAi(controller, worm, settings);
}

const char* const kReplayNotRecordedNotice = "Replay not recorded: cannot write Replays";

std::string ReplayNotRecordedNotice(const std::string& error)
{
    // "Could not write PATH: REASON": the reason fits the top of the screen, the path may not.
    std::size_t colon = error.rfind(": ");
    // The first test means "does not start with". The last ": " is used, since the path may
    // contain one too: "Could not write a/b.trp: disk full" becomes "Replay not recorded: disk
    // full".
    if (error.rfind("Could not write ", 0) != 0 || colon == std::string::npos)
        return kReplayNotRecordedNotice;
    return "Replay not recorded: " + error.substr(colon + 2);
}

std::string ReplayNamesText(const std::string& first, const std::string& second)
{
    // Takes the first four bytes of each name and drops what is not a letter or digit: "Anna" and
    // "A. Bcd" give " Anna-AB".
    return " " + NamePart(first) + "-" + NamePart(second);
}

std::string ReplayFileName(const Game& game, std::time_t when)
{
    char time[64] = {};
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(time, sizeof time, "%Y-%m-%d %H.%M.%S", &local);
    // A worm or settings object that is missing leaves its name empty; the dash stays.
    std::string names[2];
    for (std::size_t i = 0; i < 2 && i < game.worms.size(); ++i) {
        const Worm* w = game.worms[i].get();
        if (w && w->settings)
            names[i] = w->settings->name;
    }
    return std::string(time) + ReplayNamesText(names[0], names[1]) + ".trp";
}

LocalController::LocalController(std::shared_ptr<Settings> settings, std::shared_ptr<Common> common,
                                 std::shared_ptr<SoundPlayer> soundPlayer,
                                 std::optional<std::uint32_t> clockSeed)
    : game(std::move(common), std::move(settings), MatchSoundPlayer(std::move(soundPlayer)), true, clockSeed)
{
    // The settings argument has been moved into the Game, so it must be read from there.
    const Settings& s = *game.settings;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<WormSettings> ws = s.worms[static_cast<std::size_t>(i)];
        // An empty slot plays with default worm settings; the shared Settings object is not
        // changed.
        if (!ws)
            ws = std::make_shared<WormSettings>();
        auto worm = std::make_shared<Worm>(ws, i);
        worm->health = ws->health;
        worm->index = i;
        worm->hudX = i == 0 ? 0 : 218;
        // Made after health and index are set, because the bot's creation receives the worm.
        worm->ai = CreateAi(ws->controller, *worm, s);
        game.AddWorm(worm);
    }
    game.AddViewport(std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0));
    game.AddViewport(std::make_shared<Viewport>(ViewRect{160, 0, 318, 158}, 1));
    game.AddSpectatorViewport(CurrentControllerHost().MakeSpectatorViewport(ViewRect{0, 0, 640, 400}));
}

LocalController::~LocalController()
{
    // Both were made from the Game, so they are released while it still exists.
    replayWriter.reset();
    weaponSelection.reset();
}

void LocalController::OnKey(int key, bool pressed)
{
    int control = -1;
    if (Worm* w = game.WormForKey(key, control); w && control >= 0 && control <= 7) {
        uint32_t bit = 1u << control;
        uint32_t unread = 0;
        std::size_t slot = static_cast<std::size_t>(w->index);
        // A worm beyond the table has no unread bits, and its releases take effect at once.
        if (slot < unreadPresses.size()) {
            if (pressed)
                unreadPresses[slot] |= bit;
            unread = unreadPresses[slot];
        }
        if (pressed)
            w->heldControls |= bit;
        else
            w->heldControls &= ~bit;
        // A release before any tick has seen the press leaves the bit to the end of that tick.
        if (control < kDigControl) {
            // If control 4 is pressed and released between two ticks, bit 4 is still unread at the
            // release and stays set for the coming tick.
            if (pressed)
                w->controlStates |= bit;
            else if (!(unread & bit))
                w->controlStates &= ~bit;
        }
        // While dig is held, left and right stay on, even if the lines above have just cleared one
        // of them on release.
        if (w->heldControls & (1u << kDigControl)) {
            w->controlStates |= kLeftBit | kRightBit;
        } else {
            // Without dig, each direction stays only if its own key is held or has an unread
            // press; an unread dig counts as both. Letting go of dig with left still held thus
            // drops right alone, once the dig press has been seen.
            uint32_t keep = w->heldControls | unread;
            if (unread & (1u << kDigControl))
                keep |= kLeftBit | kRightBit;
            if (!(keep & kLeftBit))
                w->controlStates &= ~kLeftBit;
            if (!(keep & kRightBit))
                w->controlStates &= ~kRightBit;
        }
    }
    // Escape acts on the press only.
    if (key == kEscapeKey && pressed && !ending) {
        // The ending test keeps a second Escape from restarting the fade. From 31 the counter
        // needs 31 ticks to reach 0, and the next tick finishes.
        fade = 31;
        ending = true;
    }
}

// Ends the presses that were stretched to the end of the tick; Process calls it after the tick's
// frames.
void LocalController::SettleUnreadPresses()
{
    for (std::size_t i = 0; i < unreadPresses.size(); ++i) {
        uint32_t unread = std::exchange(unreadPresses[i], 0u);
        if (unread == 0 || i >= game.worms.size() || !game.worms[i])
            continue;
        Worm& w = *game.worms[i];
        // Pressed since the last tick and no longer held; 0x7F covers controls 0 to 6 and leaves
        // dig to the next step.
        uint32_t released = unread & ~w.heldControls & 0x7Fu;
        // A tapped dig gives up left and right, except where that key is held: unread 0x80 with
        // held 0x04 releases 0x0C & ~0x04 = 0x08, which is right alone.
        if ((unread & (1u << kDigControl)) && !(w.heldControls & (1u << kDigControl)))
            released |= (kLeftBit | kRightBit) & ~w.heldControls;
        // Dig still held needs both directions, even if one of their own keys was tapped.
        if (w.heldControls & (1u << kDigControl))
            released &= ~(kLeftBit | kRightBit);
        w.controlStates &= ~released;
    }
}

void LocalController::Focus()
{
    if (state == ControllerStateGameOver) {
        // With fade set to 0 below, the next Process finishes the match at once.
        ending = true;
    } else {
        if (state == ControllerStateWeaponSelection && weaponSelection)
            weaponSelection->Focus();
        // Settings may have been edited in the menu; this is the counterpart of RememberSettings
        // in Unfocus.
        if (replayWriter)
            replayWriter->DetectSettingsChanges();
        if (state == ControllerStateNone)
            ChangeState(ControllerStateWeaponSelection);
        CurrentControllerHost().PreparePalettes(game);
        // Cancels the ending that Escape began, so the match goes on where it was left.
        ending = false;
    }
    // Starts dark; Process raises the level by one a tick up to 33.
    fade = 0;
}

void LocalController::Unfocus()
{
    if (replayWriter)
        replayWriter->RememberSettings();
    if (state == ControllerStateWeaponSelection && weaponSelection)
        weaponSelection->Unfocus();
}

void LocalController::Draw(ScreenSurface& surface, bool spectator)
{
    DrawMatchFrame(game, weaponSelection.get(), state, surface, spectator, fade);
}

// Exchanges the contents, so the caller's object then holds the former level.
void LocalController::SwapLevel(Level& level) { std::swap(game.level, level); }

void LocalController::StartRecording()
{
    try {
        std::string name = ReplayFileName(game, std::time(nullptr));
        std::unique_ptr<ReplayRecorder> writer = CurrentControllerHost().StartReplayRecording(name, game);
        // Null means that the host does not record; the match then runs without a writer.
        if (writer)
            replayWriter = std::move(writer);
    } catch (const std::runtime_error& e) {
        // The recording is optional: the match is played without it.
        LogWarning(std::string("Error starting replay recording: ") + e.what());
        LogWarning("Replay recording off for this match");
        replayWriter.reset();
        CurrentControllerHost().ShowMatchNotice(ReplayNotRecordedNotice(e.what()));
    }
}

void LocalController::ChangeState(int next)
{
    // Process asks for GameOver again after each frame once the game is over; this return keeps
    // the fade from being restarted.
    if (next == state)
        return;
    int old = state;
    // The choices are finished before the lives are set and the recording and game begin.
    if (old == ControllerStateWeaponSelection && weaponSelection)
        weaponSelection->Finish();
    if (next == ControllerStateWeaponSelection)
        weaponSelection = std::make_unique<WeaponSelection>(game);
    if (next == ControllerStatePlaying) {
        for (const std::shared_ptr<Worm>& w : game.worms) {
            if (w)
                w->lives = game.settings->lives;
        }
        // The replay header is written from the Game, so the lives are set before this and the
        // game is started after it.
        if (game.settings->recordReplays)
            StartRecording();
        game.StartGame();
    }
    if (next == ControllerStateGameOver && !ending) {
        // Levels of 32 and above are full brightness, so the scene stays bright for 180 - 32 = 148
        // ticks, about 2 seconds at 14 ms, and then darkens. An ending begun by Escape keeps its
        // own shorter fade.
        fade = 180;
        ending = true;
    }
    if (old == ControllerStateWeaponSelection) {
        // Play starts at full brightness, without a fade-in.
        fade = 33;
        weaponSelection.reset();
    }
    state = next;
}

void LocalController::RepeatHeldControls()
{
    for (std::size_t i = 0; i < game.worms.size() && i < repeatTicks.size(); ++i) {
        Worm* w = game.worms[i].get();
        if (!w)
            continue;
        for (int b = 0; b < 7; ++b) {
            uint32_t bit = 1u << b;
            std::uint16_t& counter = repeatTicks[i][static_cast<std::size_t>(b)];
            // Counts only while the key is held and its bit has been cleared, that is, after the
            // press was used up.
            if (!(w->heldControls & bit) || (w->controlStates & bit)) {
                counter = 0;
                continue;
            }
            counter = static_cast<std::uint16_t>(counter + 1);
            // Sets the bit again at counts 12, 15, 18 and so on. The first test is needed because
            // counts 3, 6 and 9 are multiples of 3 away from 12 as well.
            if (counter > 11 && (counter - 12) % 3 == 0)
                w->controlStates |= bit;
        }
    }
}

void LocalController::RunBots()
{
    std::size_t n = game.worms.size();
    if (n == 0)
        return;
    ControllerHost& host = CurrentControllerHost();
    // The first turn alternates: with two worms, frame 4 runs 0 then 1 and frame 5 runs 1 then 0.
    // The unsigned cast keeps the remainder from being negative.
    std::size_t start = static_cast<std::size_t>(static_cast<std::uint32_t>(game.frameCount) % 2);
    for (std::size_t j = 0; j < n; ++j) {
        Worm* w = game.worms[(start + j) % n].get();
        if (!w || !w->ai)
            continue;
        std::uint64_t t0 = SteadyNanoseconds();
        host.RunAi(*w->ai, game, *w);
        std::uint64_t t1 = SteadyNanoseconds();
        if (game.statsRecorder)
            game.statsRecorder->AddAiTime(w, t1 - t0);
    }
}

bool LocalController::Process()
{
    if (state == ControllerStateWeaponSelection && weaponSelection) {
        // Comes before the selection's own step, so that a repeat is seen in the same tick.
        RepeatHeldControls();
        if (weaponSelection->Process(CurrentControllerHost().WeaponSelectionGamepads()))
            ChangeState(ControllerStatePlaying);
    } else if (state == ControllerStatePlaying || state == ControllerStateGameOver) {
        int frames = FramesThisTick();
        // The simulation goes on after game over, so the scene keeps moving while it fades out.
        for (int f = 0; f < frames; ++f) {
            if (state != ControllerStatePlaying && state != ControllerStateGameOver)
                break;
            // The order matters: the bots decide, the recorder writes the frame, and only then
            // does the Game advance. Recording later would miss the state from which the frame
            // started.
            RunBots();
            if (replayWriter) {
                try {
                    replayWriter->WriteFrame();
                } catch (const std::runtime_error& e) {
                    LogWarning(std::string("Error recording replay frame: ") + e.what());
                    LogWarning("Replay recording aborted");
                    // A failed write ends the recording but not the match; later frames skip this
                    // block.
                    replayWriter.reset();
                }
            }
            game.ProcessFrame();
            if (game.IsGameOver())
                ChangeState(ControllerStateGameOver);
        }
    }
    SettleUnreadPresses();

    if (ending) {
        if (fade < 1) {
            // Left by Escape: the recording stays open and the statistics unfinished, because
            // Focus can resume this match.
            if (state != ControllerStateGameOver)
                return false;
            // The match is really over, so the recording is closed and the statistics are
            // completed before the caller is told.
            replayWriter.reset();
            if (game.statsRecorder)
                game.statsRecorder->Finish(game);
            return false;
        }
        fade -= 1;
    } else if (fade < 33) {
        fade += 1;
    }
    return true;
}
