#pragma once
// Plays a replay file back into a Game: the stored starting Game from the file's header, then
// the recorded controls frame by frame. Playback speeds and slow motion come from
// CommonController; "R" restarts from the first frame; Escape fades out over 31 frames.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/CommonController.h"
#include "control/ReplayFile.h"
#include "game/Game.h"

class Viewport;
struct Common;
struct Settings;
struct WormSettings;

namespace io {
class Reader;
}

class ReplayController final : public CommonController {
public:
    // Reads the whole file now. A file that cannot be decompressed is reported at the first
    // Focus, like a header that cannot be read. `programSettings` (may be null) gives the
    // program's singleScreenReplay option; without it the replay's own setting is used.
    ReplayController(std::shared_ptr<Common> common, std::unique_ptr<io::Reader> file,
                     std::shared_ptr<const Settings> programSettings = nullptr);
    ~ReplayController() override;

    bool IsReplay() override { return true; }
    void OnKey(int key, bool pressed) override;
    void Unfocus() override {}
    void Focus() override;
    bool Process() override;
    void Draw(ScreenSurface& surface, bool spectator) override;
    bool IsRunning() override { return state == 1 || state == 2; }
    // Over at the recorded game over, or when the file has been played to its end.
    bool MatchOver() override { return state == 3 || (state == 2 && !reader); }
    void Deactivate() override {}
    bool InWeaponSelection() override { return false; }
    Level* CurrentLevel() override;
    Game* CurrentGame() override { return game.get(); }
    Game* StatsGame() override { return game.get(); }
    void SwapLevel(Level& level) override;

    void ChangeState(int next);

    std::unique_ptr<Game> game;
    std::unique_ptr<Game> restartCopy;
    uint64_t restartPosition = 0;
    int state = ControllerStateNone;
    int fade = 0;
    bool ending = false;
    std::unique_ptr<ReplayReader> reader;
    std::shared_ptr<Common> common;

private:
    void Restart();
    void SaveRestartSettings();
    void EndWithError(const std::string& text);

    std::shared_ptr<const Settings> programSettings;
    std::string openError;  // why the file could not be read, for the first Focus
    // The settings at the first frame: later records change them in place.
    std::vector<std::pair<std::shared_ptr<WormSettings>, WormSettings>> restartWormSettings;
    std::shared_ptr<Settings> restartSettings;
    std::vector<std::shared_ptr<Viewport>> restartSpectators;
};

// For the replay selector: the controller that plays the opened replay file with `common`.
// The front end passes its settings for the single-screen option.
std::shared_ptr<Controller> MakeReplayController(std::unique_ptr<io::Reader> file,
                                                 std::shared_ptr<Common> common,
                                                 std::shared_ptr<const Settings> programSettings);
