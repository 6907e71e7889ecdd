#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "control/CommonController.h"
#include "game/Game.h"
#include "game/WeaponSelection.h"

class ReplayRecorder;
class SoundPlayer;
class WormAI;
struct Settings;
struct WormSettings;

// Two worms at one keyboard, gamepads or bots, with optional replay recording.
class LocalController final : public CommonController {
public:
    // `soundPlayer` null: the host's program player, else the current global one.
    LocalController(std::shared_ptr<Settings> settings, std::shared_ptr<Common> common,
                    std::shared_ptr<SoundPlayer> soundPlayer = nullptr,
                    std::optional<std::uint32_t> clockSeed = std::nullopt);
    ~LocalController() override;

    void OnKey(int key, bool pressed) override;
    void Unfocus() override;
    void Focus() override;
    bool Process() override;
    void Draw(ScreenSurface& surface, bool spectator) override;
    bool IsRunning() override { return state == 1 || state == 2; }
    void Deactivate() override {}
    bool InWeaponSelection() override { return state == 1; }
    Level* CurrentLevel() override { return &game.level; }
    Game* CurrentGame() override { return &game; }
    Game* StatsGame() override { return &game; }
    void SwapLevel(Level& level) override;

    void ChangeState(int next);

    Game game;
    std::unique_ptr<WeaponSelection> weaponSelection;
    int state = ControllerStateNone;
    int fade = 0;
    bool ending = false;
    std::unique_ptr<ReplayRecorder> replayWriter;
    std::array<std::array<std::uint16_t, 7>, 2> repeatTicks{};
    // Per worm: controls pressed since the last tick. A press released before a tick has seen
    // it still counts once.
    std::array<std::uint32_t, 2> unreadPresses{};

private:
    // Starts recording into the replays folder; when that fails the match is played unrecorded.
    void StartRecording();
    void SettleUnreadPresses();
    void RepeatHeldControls();
    void RunBots();
};

// The bot for a WormSettings controller value, through the controller host (null for a human).
std::shared_ptr<WormAI> CreateAi(int controller, Worm& worm, const Settings& settings);

// " " + up to four letters and digits of each of the two names, joined by "-".
// Shown over the match when its replay cannot be recorded.
extern const char* const kReplayNotRecordedNotice;
// The match notice for a recording that could not start: the system's reason when the error
// gives one ("Replay not recorded: Read-only file system"), else kReplayNotRecordedNotice.
std::string ReplayNotRecordedNotice(const std::string& error);

std::string ReplayNamesText(const std::string& first, const std::string& second);
// "<local date and time> <names>.trp" for a recording started at `when`.
std::string ReplayFileName(const Game& game, std::time_t when);
